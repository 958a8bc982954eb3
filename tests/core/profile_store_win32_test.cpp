// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/data_path.h"
#include "core/data_path_win32.h"
#include "core/profile_store.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

// The store's file handling on Windows: wide paths (letters outside the code page, paths
// past MAX_PATH, the doubled backslash after a drive root), files that may not be
// replaced and a save refused at the rename.
// The POSIX versions are in profile_store_posix_test.cpp. A data file that is a symbolic
// link has no case here: Wine 8's CreateSymbolicLinkW reports success and creates nothing.
namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;

// A child directory of dir named in UTF-8, created through the wide file calls.
std::string MakeDirectory(const TempDir& dir, const std::string& utf8Name)
{
    const std::string path = dir.Path() + "\\" + utf8Name;
    EXPECT_TRUE(::CreateDirectoryW(FileCallPath(path).c_str(), nullptr)) << path;
    return path;
}

// A directory whose full path is longer than MAX_PATH, made of several shorter names.
std::string MakeLongDirectory(const TempDir& dir)
{
    std::string path = dir.Path();
    while (path.size() <= MAX_PATH + 20) {
        path += "\\" + std::string(60, 'd');
        EXPECT_TRUE(::CreateDirectoryW(FileCallPath(path).c_str(), nullptr)) << path.size();
    }
    return path;
}

std::uint64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(FileCallPath(path).c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int EntriesIn(const std::string& directory)
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(WideFromUtf8(directory)),
                                          std::filesystem::directory_iterator()));
}

TEST(DataPath, AddsTheBackslashAlways)
{
    EXPECT_EQ(MakeDataPath("C:\\Users\\ann"), "C:\\Users\\ann\\Voltrace.dat");
    EXPECT_EQ(MakeDataPath("C:\\"), "C:\\\\Voltrace.dat");
    EXPECT_EQ(MakeDataPath(FallbackDataDirectory()), "C:\\Voltrace.dat");
    EXPECT_EQ(HealthPathBeside("C:\\Users\\ann\\Voltrace.dat"), "C:\\Users\\ann\\Voltrace-health.csv");
    EXPECT_EQ(HealthPathBeside("C:Voltrace.dat"), "C:Voltrace-health.csv");
}

TEST(DataPath, FileCallsGetTheLongPathPrefixPastMaxPath)
{
    // Wine takes long paths without the prefix, Windows does not: the form is checked here.
    const std::string folders = std::string(150, 'a') + "\\" + std::string(150, 'b');
    const std::wstring wideFolders = WideFromUtf8(folders);
    struct Case {
        std::string path;
        std::wstring called;
    };
    const Case cases[] = {
        {"C:\\short\\Voltrace.dat", L"C:\\short\\Voltrace.dat"},
        {"C:\\\\Voltrace.dat", L"C:\\\\Voltrace.dat"},  // short: the system folds the doubled backslash
        // Short of MAX_PATH, but the temporary file beside it would not be.
        {"C:\\" + std::string(230, 'c') + "\\Voltrace.dat",
         L"\\\\?\\C:\\" + std::wstring(230, L'c') + L"\\Voltrace.dat"},
        {"\\\\.\\pipe\\" + std::string(300, 'p'), L"\\\\.\\pipe\\" + std::wstring(300, L'p')},
        {"C:\\" + folders + "\\Voltrace.dat", L"\\\\?\\C:\\" + wideFolders + L"\\Voltrace.dat"},
        {"C:\\" + folders + "\\\\Voltrace.dat", L"\\\\?\\C:\\" + wideFolders + L"\\Voltrace.dat"},
        {"\\\\server\\share\\" + folders + "\\Voltrace.dat",
         L"\\\\?\\UNC\\server\\share\\" + wideFolders + L"\\Voltrace.dat"},
        {"\\\\?\\C:\\" + folders, L"\\\\?\\C:\\" + wideFolders},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileCallPath(c.path), c.called) << c.path;
    }
}

TEST(DataPath, ReadsTheWorkingDirectoryWholeAsUtf8)
{
    TempDir dir;
    const std::string names[] = {
        "Pr\xC3\xBC"
        "fung \xE9\x9B\xBB\xE6\xB1\xA0 \xCE\xA9",  // "Prüfung 電池 Ω"
        "plain",
    };
    wchar_t before[MAX_PATH * 4];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH * 4, before), 0u);
    for (const std::string& name : names) {
        const std::string directory = MakeDirectory(dir, name);
        ASSERT_TRUE(::SetCurrentDirectoryW(WideFromUtf8(directory).c_str())) << directory;
        EXPECT_EQ(DataDirectory(), directory);
    }
    const std::string deep = MakeLongDirectory(dir);
    if (::SetCurrentDirectoryW(FileCallPath(deep).c_str())) {
        const std::string read = DataDirectory();
        EXPECT_GT(read.size(), static_cast<std::size_t>(MAX_PATH)) << "read in full, not cut at MAX_PATH";
        EXPECT_NE(read.find(std::string(60, 'd') + "\\" + std::string(60, 'd')), std::string::npos) << read;
    } else {
        ADD_FAILURE() << "the system refused a working directory of " << deep.size() << " characters";
    }
    ASSERT_TRUE(::SetCurrentDirectoryW(before));
}

TEST(ProfileStore, SavesAndLoadsUnderWidePaths)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string path;
    };
    const std::string wide =
        MakeDirectory(dir, "\xD0\x91\xD0\xB0\xD1\x82\xD0\xB0\xD1\x80\xD0\xB5\xD1\x8F");  // Батарея
    const std::string deep = MakeLongDirectory(dir);
    const Case cases[] = {
        {"letters outside the code page", MakeDataPath(wide)},
        {"longer than MAX_PATH", MakeDataPath(deep)},
        {"a doubled backslash", dir.Path() + "\\\\Voltrace.dat"},
        {"a doubled backslash past MAX_PATH", deep + "\\\\other.dat"},
    };
    FakeClock clock(START);
    for (const Case& c : cases) {
        {
            CProfileStore store(clock, c.path);
            store.SetValue(CURVE_CHARGE, 3, -3.25);
            store.SaveNow();
            store.SaveAtExit();
        }
        EXPECT_EQ(FileSize(c.path), DATA_FILE_SIZE) << c.what;
        CProfileStore reloaded(clock, c.path);
        EXPECT_DOUBLE_EQ(reloaded.Value(CURVE_CHARGE, 3), -3.25) << c.what;
        reloaded.SaveAtExit();
    }
    EXPECT_EQ(EntriesIn(wide), 1) << "no temporary file is left behind";
}

TEST(ProfileStore, AFailedSaveLeavesTheOldFileWhole)
{
    const std::vector<std::uint8_t> original = PatternFile();
    TestProfileStore profiles(original, START);
    CProfileStore& store = *profiles;
    const TempDir& dir = profiles.Dir();
    const std::string path = profiles.DataPath();
    store.SetValue(CURVE_CHARGE, 0, -5.0);

    // Another program reads and writes the file but shares no deletion: the file may be
    // written, so the save goes ahead, and the rename over it is refused at the end.
    HANDLE holder =
        ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const SaveResult refused = store.SaveNow();
    ::CloseHandle(holder);

    EXPECT_EQ(refused, SaveResult::NotWritten);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(EntriesIn(dir.Path()), 1) << "the temporary file is removed";

    EXPECT_EQ(store.Save(dir.File("no-such-dir\\Voltrace.dat")), SaveResult::NotWritten);
    EXPECT_EQ(store.SaveNow(), SaveResult::Saved);
    EXPECT_DOUBLE_EQ(profiles.Reloaded()->Value(CURVE_CHARGE, 0), -5.0) << "the next save works";
}

// Also run as an unprivileged user (see tests/windows): Wine run by root would let a
// read-only file be opened for writing.
TEST(ProfileStore, AFileThatCannotBeWrittenIsNotReplaced)
{
    enum class Hold { ReadOnly, OpenWithoutSharedWriting, None };
    struct Case {
        const char* what;
        Hold hold;
        bool replaced;
    };
    const Case cases[] = {
        {"read-only", Hold::ReadOnly, false},
        {"open elsewhere, writing not shared", Hold::OpenWithoutSharedWriting, false},
        {"ordinary", Hold::None, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.File("Voltrace.dat");
        const std::wstring widePath = WideFromUtf8(path);
        const std::vector<std::uint8_t> original = PatternFile();
        WriteBytes(path, original);
        HANDLE holder = INVALID_HANDLE_VALUE;
        if (c.hold == Hold::ReadOnly) {
            ASSERT_TRUE(::SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_READONLY)) << c.what;
        } else if (c.hold == Hold::OpenWithoutSharedWriting) {
            holder = ::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;
        }
        {
            FakeClock clock(START);
            CProfileStore store(clock, path);
            store.SetValue(CURVE_CHARGE, 0, -7.0);
            EXPECT_EQ(store.SaveAtExit(), c.replaced ? SaveResult::Saved : SaveResult::NotWritten) << c.what;
        }
        if (holder != INVALID_HANDLE_VALUE) {
            ::CloseHandle(holder);
        }
        if (c.replaced) {
            EXPECT_NE(ReadBytes(path), original) << c.what;
        } else {
            EXPECT_EQ(ReadBytes(path), original) << c.what;
            EXPECT_EQ(EntriesIn(dir.Path()), 1) << c.what << ": no temporary file is left behind";
        }
        ::SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);  // lets the directory go
    }
}

// Runs only as the unprivileged user of tests/windows/run-unprivileged.sh, which makes
// the other user's file and names it in VOLTRACE_FOREIGN_DATA_FILE.
TEST(UnprivilegedProfileStore, AnotherUsersFileIsNotReplaced)
{
    const char* named = std::getenv("VOLTRACE_FOREIGN_DATA_FILE");
    ASSERT_NE(named, nullptr) << "run through tests/windows/run-unprivileged.sh";
    const std::string path = named;
    const std::vector<std::uint8_t> original = ReadBytes(path);
    ASSERT_EQ(original.size(), DATA_FILE_SIZE);
    {
        FakeClock clock(START);
        CProfileStore store(clock, path);
        store.SetValue(CURVE_CHARGE, 0, -7.0);
        EXPECT_EQ(store.SaveNow(), SaveResult::NotWritten);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the reason the save tells";
        store.SaveAtExit();
    }
    EXPECT_EQ(ReadBytes(path), original);
    const std::string directory = path.substr(0, path.find_last_of('\\'));
    EXPECT_EQ(EntriesIn(directory), 1) << "no temporary file is left behind";
}

}  // namespace

}  // namespace voltrace
