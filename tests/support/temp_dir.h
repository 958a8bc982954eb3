// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <cstdint>
#include <random>
#else
#include <unistd.h>
#endif

namespace voltrace {

// A fresh directory under the system's temporary directory (only its owner may enter it
// on POSIX systems), removed with all it holds when the test is done with it.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "voltrace-test")
    {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
        // A name that no other directory has: create_directory fails on an existing one.
        std::random_device seed;
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        for (int tries = 0; tries < 100 && m_path.empty(); ++tries) {
            const std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error) && !error) {
                m_path = candidate.string();
            }
        }
#else
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
#endif
        if (m_path.empty()) {
            std::abort();
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const
    {
        return m_path;
    }
    // A name inside the directory; "" gives the directory with a trailing separator.
    std::string File(const std::string& name) const
    {
        return (std::filesystem::path(m_path) / name).string();
    }

private:
    std::string m_path;
};

// The whole of a file, as bytes; "" when it cannot be read.
inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes text as a file's whole content, replacing what was there.
inline void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace voltrace
