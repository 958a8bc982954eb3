// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/fake_clock.h"
#include "core/profile_store.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace voltrace {

// A private directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        // A fresh name that no other directory has: create_directory fails on an existing one.
        std::random_device seed;
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int tries = 0; tries < 100; ++tries) {
            std::filesystem::path candidate = base / ("voltrace-core-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error) && !error) {
                m_path = candidate;
                return;
            }
        }
        std::abort();
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path() const { return m_path.string(); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the entries in a directory.
inline std::set<std::string> Names(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Little-endian field writers for building data files by hand, independent of the
// code under test.
inline void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(x >> (8 * i));
    }
}

inline void PutF64(std::vector<std::uint8_t>& bytes, std::size_t offset, double value)
{
    const auto x = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(x >> (8 * i));
    }
}

inline std::size_t ValueOffset(int curve, int i)
{
    return (curve * SAMPLES_PER_CURVE + i) * 8;
}
inline std::size_t StateOffset(int curve, int i)
{
    return 3840 + (curve * SAMPLES_PER_CURVE + i) * 4;
}
inline std::size_t WritePosOffset(int curve)
{
    return 5760 + curve * 4;
}

// A data file with recognisable contents: every value and state distinct per index.
inline std::vector<std::uint8_t> PatternFile()
{
    std::vector<std::uint8_t> bytes(DATA_FILE_SIZE);
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            PutF64(bytes, ValueOffset(curve, i), 1000.0 * curve + i + 0.25);
            PutU32(bytes, StateOffset(curve, i), static_cast<std::uint32_t>((i + curve) % 5));
        }
    }
    PutU32(bytes, WritePosOffset(0), 17);
    PutU32(bytes, WritePosOffset(1), 0xFFFFFFFEu);  // -2: taken as it stands
    return bytes;
}

// Sets every sample of one curve to the given value and state.
inline void FillCurve(CProfileStore& store, int curve, double value, std::int32_t state)
{
    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        store.SetValue(curve, i, value);
        store.SetState(curve, i, state);
    }
}

}  // namespace voltrace
