// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/atomic_file.h"
#include "core/data_path_win32.h"
#include "core/profile_store.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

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
    EXPECT_DOUBLE_EQ(store.m_value[CURVE_CHARGE][10], 5.0) << "the defaults stay";
    EXPECT_EQ(store.SaveNow(), SaveResult::NOT_A_FILE);
    EXPECT_EQ(store.SaveAtExit(), SaveResult::NOT_A_FILE);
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
    TempDir dir;
    FakeClock clock(START);
    CProfileStore store(clock, dir.File("Voltrace.dat"));
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    for (const std::string& path : {Utf8FromWide(pipeName), std::string("NUL")}) {
        EXPECT_FALSE(store.Load(path)) << path;
        EXPECT_DOUBLE_EQ(store.m_value[CURVE_CHARGE][10], 5.0) << path;
        EXPECT_FALSE(ReplaceFileAtomically(path, bytes, sizeof bytes)) << path;
    }
    ::CloseHandle(pipe);
    store.SaveAtExit();
}

}  // namespace

}  // namespace voltrace
