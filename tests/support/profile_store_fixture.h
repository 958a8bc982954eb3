// SPDX-License-Identifier: MIT
#pragma once

// Profile stores for tests: one store on a data file in a private directory with a clock
// of its own, the curves that tests give it, and data files built byte by byte,
// independent of the code under test. Standard C++ only, for both front-ends' tests.

#include "core/data_path.h"
#include "core/profile_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace voltrace {

// The clock second that test stores start at, unless a test chooses another.
inline constexpr std::int64_t TEST_START = 1'700'000'000;

// Byte files, written and read as they stand.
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

// A store on "Voltrace.dat" in a directory of its own, with a fake clock of its own at
// now. The directory and all in it go with the fixture; the store writes the file only
// when a test saves it.
class TestProfileStore {
public:
    // No data file: the store holds the default curves.
    explicit TestProfileStore(std::int64_t now = TEST_START) : m_clock(now) { Open(); }
    // The data file holds fileBytes before the store loads it.
    explicit TestProfileStore(const std::vector<std::uint8_t>& fileBytes, std::int64_t now = TEST_START)
        : m_clock(now)
    {
        WriteBytes(DataPath(), fileBytes);
        Open();
    }
    // The default curves as fill leaves them (FillRecordedDay, FillFlatCharge, ...).
    explicit TestProfileStore(void (*fill)(CProfileStore&), std::int64_t now = TEST_START) : m_clock(now)
    {
        Open();
        fill(*m_store);
    }
    TestProfileStore(const TestProfileStore&) = delete;
    TestProfileStore& operator=(const TestProfileStore&) = delete;

    CProfileStore& Store() { return *m_store; }
    const CProfileStore& Store() const { return *m_store; }
    CProfileStore& operator*() { return *m_store; }
    CProfileStore* operator->() { return m_store.get(); }
    const CProfileStore* operator->() const { return m_store.get(); }

    FakeClock& Clock() { return m_clock; }
    const TempDir& Dir() const { return m_dir; }
    std::string DataPath() const { return MakeDataPath(m_dir.Path()); }

    // A second store loaded from the data file as it is now (what the next start reads).
    std::unique_ptr<CProfileStore> Reloaded() const
    {
        return std::make_unique<CProfileStore>(m_clock, DataPath());
    }

private:
    void Open() { m_store = std::make_unique<CProfileStore>(m_clock, DataPath()); }

    TempDir m_dir{"voltrace-store"};
    FakeClock m_clock;
    std::unique_ptr<CProfileStore> m_store;
};

// Curves that tests give a store.

// Every sample of one curve the given value and state.
inline void FillCurve(CProfileStore& store, int curve, double value, std::int32_t state)
{
    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        store.SetValue(curve, i, value);
        store.SetState(curve, i, state);
    }
}

// Every sample of both curves empty, value 0.
inline void ClearCurves(CProfileStore& store)
{
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        FillCurve(store, curve, 0.0, SAMPLE_EMPTY);
    }
}

// The whole of one curve from arrays of 240 values and states.
inline void SetCurve(CProfileStore& store, int curve, const double* values, const std::int32_t* states)
{
    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        store.SetValue(curve, i, values[i]);
        store.SetState(curve, i, states[i]);
    }
}

// Curves as a recorded day leaves them: measured stretches in both states (smoothed,
// with runs changing colour), projected continuations and an empty tail.
inline void FillRecordedDay(CProfileStore& store)
{
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        store.SetValue(CURVE_CHARGE, j, 15.0 + 0.35 * j + (j % 7) * 0.4);
        store.SetState(CURVE_CHARGE, j,
                       j < 90 ? SAMPLE_OLDER
                              : (j < 150 ? SAMPLE_CURRENT : (j < 220 ? SAMPLE_PROJECTED : SAMPLE_EMPTY)));
        store.SetValue(CURVE_DISCHARGE, j, 5.0 + 0.3 * j + (j % 5) * 0.5);
        store.SetState(CURVE_DISCHARGE, j, (j / 40) % 2 == 0 ? SAMPLE_CURRENT : SAMPLE_OLDER);
    }
}

// A flat charge curve of earlier measurements at 50 % and no discharge curve.
inline void FillFlatCharge(CProfileStore& store)
{
    FillCurve(store, CURVE_CHARGE, 50.0, SAMPLE_OLDER);
    FillCurve(store, CURVE_DISCHARGE, 0.0, SAMPLE_EMPTY);
}

// Data files built by hand: little-endian fields at the format's offsets.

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

}  // namespace voltrace
