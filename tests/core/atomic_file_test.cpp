// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/atomic_file.h"
#include "core/profile_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

// The clean-up of temporary files that killed saves left. Special files in the data
// file's place and links are in atomic_file_posix_test.cpp and atomic_file_win32_test.cpp.
namespace voltrace {

namespace {

// On Windows a name that differs only in case is the same file, and a trailing dot is
// dropped from a name (so "x." is "x").
#ifdef _WIN32
constexpr bool WINDOWS_NAMES = true;
#else
constexpr bool WINDOWS_NAMES = false;
#endif

TEST(LeftoverTemporaries, OnlyTheSavesOwnPatternForThisFileIsRemoved)
{
    struct Case {
        const char* name;
        bool removed;
    };
    std::vector<Case> cases = {
        {"Voltrace.dat.tmp.4242.0", true},       {"Voltrace.dat.tmp.1.17", true},
        {"Voltrace.dat.tmp.4242", false},        {"Voltrace.dat.tmp..0", false},
        {"Voltrace.dat.tmp.12a.0", false},       {"Voltrace.dat.tmp.1.2.3", false},
        {"Voltrace.dat.tmp.notes", false},       {"Other.dat.tmp.1.0", false},
        {"XVoltrace.dat.tmp.1.0", false},        {"Voltrace.dat.bak", false},
        {"voltrace.dat.tmp.1.0", WINDOWS_NAMES},
    };
    if (!WINDOWS_NAMES) {
        cases.push_back({"Voltrace.dat.tmp.4242.", false});
    }
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    WriteBytes(path, std::vector<std::uint8_t>(DATA_FILE_SIZE, 7));
    std::set<std::string> kept{"Voltrace.dat"};
    int expectedRemoved = 0;
    for (const Case& c : cases) {
        WriteBytes(dir.File(c.name), {1, 2, 3});
        if (c.removed) {
            ++expectedRemoved;
        } else {
            kept.insert(c.name);
        }
    }
    // A directory of the pattern's name is not a temporary file of a save.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("Voltrace.dat.tmp.9.9")));
    kept.insert("Voltrace.dat.tmp.9.9");

    EXPECT_EQ(RemoveLeftoverTemporaries(path), expectedRemoved);
    EXPECT_EQ(Names(dir.Path()), kept);
    EXPECT_EQ(ReadBytes(path), std::vector<std::uint8_t>(DATA_FILE_SIZE, 7));
}

TEST(LeftoverTemporaries, AMissingDirectoryRemovesNothing)
{
    TempDir dir;
    EXPECT_EQ(RemoveLeftoverTemporaries(dir.File("gone/Voltrace.dat")), 0);
}

}  // namespace

}  // namespace voltrace
