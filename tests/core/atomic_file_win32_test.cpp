// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/atomic_file.h"
#include "core/data_path_win32.h"
#include "core/profile_store.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

// What the data file's name may carry on Windows without being a data file: a directory,
// a pipe, a device. The POSIX kinds are in atomic_file_posix_test.cpp. A data file that
// is a symbolic link has no case here: Wine 8's CreateSymbolicLinkW reports success and
// creates nothing.
namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;

TEST(SpecialDataFile, ADirectoryLoadsAsUnreadableAndIsNotReplaced)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr));
    FakeClock clock(START);
    CProfileStore store(clock, path);
    EXPECT_FALSE(store.Load(path));
    EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 10), 5.0) << "the defaults stay";
    EXPECT_EQ(store.SaveNow(), SaveResult::NotAFile);
    EXPECT_EQ(store.SaveAtExit(), SaveResult::NotAFile);
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ReplaceFileAtomically(path, bytes, sizeof bytes));
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << "still the directory";
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Voltrace.dat"}) << "no temporary file left";
}

TEST(SpecialDataFile, APipeOrDeviceLoadsAsUnreadableWithoutBlockingAndIsNotReplaced)
{
    // A pipe with no writer (a read would wait for one) and a device load as a missing
    // file: defaults, and at once (a read that blocked would hang here until the test's
    // time limit); neither is replaced.
    const std::wstring pipeName = L"\\\\.\\pipe\\voltrace-test-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                     4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    for (const std::string& path : {Utf8FromWide(pipeName), std::string("NUL")}) {
        EXPECT_FALSE(store.Load(path)) << path;
        EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 10), 5.0) << path;
        EXPECT_FALSE(ReplaceFileAtomically(path, bytes, sizeof bytes)) << path;
    }
    ::CloseHandle(pipe);
}

// The names that earlier runs' saves may have left: process ids repeat between runs (under
// Wine nearly always), so a run may find its own id's names of every try already taken.
TEST(TemporaryNames, LeftoversOfEarlierRunsWithThisProcessIdDoNotStopTheSave)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    WriteBytes(path, std::vector<std::uint8_t>(DATA_FILE_SIZE, 7));
    const std::string stem = "Voltrace.dat.tmp." + std::to_string(::GetCurrentProcessId()) + ".";
    std::set<std::string> planted{"Voltrace.dat"};
    for (int attempt = 0; attempt < 64; ++attempt) {
        planted.insert(stem + std::to_string(attempt));
        WriteBytes(dir.File(stem + std::to_string(attempt)), {1, 2, 3});
    }
    const std::vector<std::uint8_t> fresh(DATA_FILE_SIZE, 9);
    for (int save = 0; save < 3; ++save) {
        ASSERT_TRUE(ReplaceFileAtomically(path, fresh.data(), fresh.size())) << "save " << save;
    }
    EXPECT_EQ(ReadBytes(path), fresh);
    EXPECT_EQ(Names(dir.Path()), planted) << "the saves leave no file of their own";
}

// The names a save gives its temporary file, watched as the save makes them.
std::vector<std::wstring> TemporaryNamesOfSaves(const std::string& directory, const std::string& path,
                                                int saves)
{
    HANDLE watch = ::CreateFileW(WideFromUtf8(directory).c_str(), FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_NE(watch, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    alignas(DWORD) std::uint8_t buffer[16384];
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto listen = [&] {
        ::ResetEvent(overlapped.hEvent);
        return ::ReadDirectoryChangesW(watch, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME,
                                       nullptr, &overlapped, nullptr) != 0;
    };
    EXPECT_TRUE(listen());
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    for (int save = 0; save < saves; ++save) {
        EXPECT_TRUE(ReplaceFileAtomically(path, bytes, sizeof bytes));
    }
    // Changes that come after the first report are kept for the next read.
    for (int reads = 0; reads < 20 && ::WaitForSingleObject(overlapped.hEvent, 2000) == WAIT_OBJECT_0;
         ++reads) {
        DWORD got = 0;
        if (!::GetOverlappedResult(watch, &overlapped, &got, FALSE) || got == 0) {
            break;
        }
        for (std::size_t offset = 0;;) {
            const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + offset);
            if (change->Action == FILE_ACTION_ADDED) {
                names.emplace_back(change->FileName, change->FileNameLength / sizeof(wchar_t));
            }
            if (change->NextEntryOffset == 0) {
                break;
            }
            offset += change->NextEntryOffset;
        }
        if (!listen()) {
            break;
        }
        if (names.size() >= static_cast<std::size_t>(saves)) {
            break;
        }
    }
    ::CancelIo(watch);
    ::CloseHandle(overlapped.hEvent);
    ::CloseHandle(watch);
    return names;
}

TEST(TemporaryNames, EachSaveGetsANewNameOfTheCleanUpsPattern)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    const std::vector<std::wstring> names = TemporaryNamesOfSaves(dir.Path(), path, 3);
    const std::wstring stem = L"Voltrace.dat.tmp." + std::to_wstring(::GetCurrentProcessId()) + L".";
    std::set<std::wstring> temporaries;
    for (const std::wstring& name : names) {
        if (name != L"Voltrace.dat") {
            temporaries.insert(name);
        }
    }
    ASSERT_EQ(temporaries.size(), 3u) << "one new name for each save";
    for (const std::wstring& name : temporaries) {
        ASSERT_EQ(name.compare(0, stem.size(), stem), 0) << Utf8FromWide(name);
        const std::wstring stamp = name.substr(stem.size());
        EXPECT_EQ(stamp.find_first_not_of(L"0123456789"), std::wstring::npos) << Utf8FromWide(name);
        EXPECT_GT(stamp.size(), 6u) << "more than a count of tries: " << Utf8FromWide(name);
        // What a save killed at this point would leave, the clean-up at the next start removes.
        WriteBytes(dir.File(Utf8FromWide(name)), {1});
    }
    EXPECT_EQ(RemoveLeftoverTemporaries(path), 3);
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Voltrace.dat"});
}

// The reason a refused save leaves for its caller to tell.
TEST(FailedSaveReason, IsLeftInTheLastErrorCode)
{
    enum class Fault { MissingDirectory, ReadOnly, OpenWithoutSharedWriting, OpenWithoutSharedDeletion };
    struct Case {
        const char* what;
        Fault fault;
        std::set<DWORD> reasons;
    };
    const Case cases[] = {
        {"a missing directory", Fault::MissingDirectory, {ERROR_PATH_NOT_FOUND}},
        {"a read-only file", Fault::ReadOnly, {ERROR_ACCESS_DENIED}},
        {"open elsewhere, writing not shared", Fault::OpenWithoutSharedWriting, {ERROR_SHARING_VIOLATION}},
        {"open elsewhere, deletion not shared",
         Fault::OpenWithoutSharedDeletion,
         {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}},
    };
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        TempDir dir;
        std::string path = dir.File("Voltrace.dat");
        const std::wstring widePath = WideFromUtf8(path);
        WriteBytes(path, {5, 6, 7});
        HANDLE holder = INVALID_HANDLE_VALUE;
        switch (c.fault) {
        case Fault::MissingDirectory: path = dir.File("gone\\Voltrace.dat"); break;
        case Fault::ReadOnly:
            ASSERT_TRUE(::SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_READONLY));
            break;
        case Fault::OpenWithoutSharedWriting:
            holder = ::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            break;
        case Fault::OpenWithoutSharedDeletion:
            holder = ::CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            break;
        }
        if (c.fault == Fault::OpenWithoutSharedWriting || c.fault == Fault::OpenWithoutSharedDeletion) {
            ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;
        }
        ::SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(ReplaceFileAtomically(path, bytes, sizeof bytes)) << c.what;
        const DWORD reason = ::GetLastError();
        EXPECT_EQ(c.reasons.count(reason), 1u) << c.what << ": " << reason;
        if (holder != INVALID_HANDLE_VALUE) {
            ::CloseHandle(holder);
        }
        ::SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(ReadBytes(dir.File("Voltrace.dat")), (std::vector<std::uint8_t>{5, 6, 7})) << c.what;
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Voltrace.dat"}) << c.what;
    }
    // A save that succeeds leaves ERROR_SUCCESS, whatever the code held before.
    TempDir dir;
    ::SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(ReplaceFileAtomically(dir.File("Voltrace.dat"), bytes, sizeof bytes));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace

}  // namespace voltrace
