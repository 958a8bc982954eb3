// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/data_path.h"
#include "core/profile_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The store's file handling where it rests on POSIX: a write cut short by the file size
// limit, permissions, symbolic links, the separator and the home-directory fallback.
// Their Windows twins are in profile_store_win32_test.cpp.
namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;

TEST(ProfileStore, AFailedSaveLeavesTheOldFileWhole)
{
    const std::vector<std::uint8_t> original = PatternFile();
    TestProfileStore profiles(original, START);
    CProfileStore& store = *profiles;
    const TempDir& dir = profiles.Dir();
    const std::string path = profiles.DataPath();
    store.SetValue(CURVE_CHARGE, 0, -5.0);

    // Let writes fail after 1000 bytes (as on a full disk); this works for root too.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const SaveResult cutShort = store.SaveNow();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(cutShort, SaveResult::NotWritten);
    EXPECT_EQ(store.LastSaveError(), EFBIG) << "the reason is the write's";
    EXPECT_EQ(ReadBytes(path), original);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1) << "the partial temporary file is removed";

    EXPECT_EQ(store.Save(dir.File("no-such-dir/Voltrace.dat")), SaveResult::NotWritten);
    EXPECT_EQ(store.LastSaveError(), ENOENT);
    EXPECT_EQ(store.SaveNow(), SaveResult::Saved);
    EXPECT_EQ(store.LastSaveError(), 0);
    EXPECT_DOUBLE_EQ(profiles.Reloaded()->Value(CURVE_CHARGE, 0), -5.0) << "the next save works";
}

// Saves `path` with a changed value as an unprivileged user: in a child process that
// gives up root first when the test runs as root. Returns whether the child got to save
// and the save's result and reason were as expected.
bool SaveAsUnprivilegedUser(const std::string& path, SaveResult expected, int expectedError)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
            ::_exit(2);
        }
        FakeClock clock(START);
        CProfileStore store(clock, path);
        store.SetValue(CURVE_CHARGE, 0, -7.0);
        const bool asExpected = store.SaveAtExit() == expected && store.LastSaveError() == expectedError;
        ::_exit(asExpected ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(ProfileStore, AFileThatCannotBeWrittenIsNotReplaced)
{
    // A data file the user may not write (made read-only, or another user's) cannot be
    // opened for writing, so the save skips it as it skips any file it cannot create;
    // being able to write the folder must not let the save replace it.
    struct Case {
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {{0444, false}, {0600, false}, {0666, true}};
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        const std::string path = dir.File("Voltrace.dat");
        const std::vector<std::uint8_t> original = PatternFile();
        WriteBytes(path, original);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_TRUE(SaveAsUnprivilegedUser(path, c.replaced ? SaveResult::Saved : SaveResult::NotWritten,
                                           c.replaced ? 0 : EACCES))
            << std::oct << c.mode;
        if (c.replaced) {
            EXPECT_NE(ReadBytes(path), original) << std::oct << c.mode;
        } else {
            EXPECT_EQ(ReadBytes(path), original) << std::oct << c.mode;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                    std::filesystem::directory_iterator()),
                      1)
                << "no temporary file is left behind";
        }
    }
}

TEST(ProfileStore, SaveWritesThroughALinkedDataFile)
{
    // A data file kept elsewhere and linked into the working directory stays linked:
    // the save replaces the file the link points at, not the link.
    TempDir dir;
    std::filesystem::create_directory(dir.File("kept"));
    const std::string target = dir.File("kept/profiles.dat");
    const std::string path = dir.File("Voltrace.dat");
    WriteBytes(target, PatternFile());
    std::filesystem::create_symlink("kept/profiles.dat", path);  // relative, as users make them
    FakeClock clock(START);
    CProfileStore store(clock, path);
    store.SetValue(CURVE_CHARGE, 0, -9.5);
    store.SaveNow();
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_DOUBLE_EQ(CProfileStore(clock, target).Value(CURVE_CHARGE, 0), -9.5);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("kept")),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST(DataPath, AddsTheSeparatorAlways)
{
    EXPECT_EQ(MakeDataPath("/home/ann"), "/home/ann/Voltrace.dat");
    EXPECT_EQ(MakeDataPath("/"), "//Voltrace.dat");
    EXPECT_EQ(MakeDataPath("/tmp/x/"), "/tmp/x//Voltrace.dat");
}

TEST(DataPath, HealthHistoryLivesBesideTheDataFile)
{
    EXPECT_EQ(HealthPathBeside(MakeDataPath("/home/ann")), "/home/ann/Voltrace-health.csv");
    EXPECT_EQ(HealthPathBeside(MakeDataPath("/")), "//Voltrace-health.csv");
    EXPECT_EQ(HealthPathBeside("Voltrace.dat"), "Voltrace-health.csv");
}

TEST(DataPath, UsesTheWorkingDirectoryAndFallsBackToHome)
{
    const std::filesystem::path before = std::filesystem::current_path();
    TempDir dir;
    const std::string gone = dir.File("gone");
    std::filesystem::create_directory(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    EXPECT_EQ(DataDirectory(), std::filesystem::canonical(gone).string());

    // A removed working directory cannot be read: the home directory stands in.
    std::filesystem::remove(gone);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::setenv("HOME", "/home/voltrace-test", 1);
    const std::string fallback = DataDirectory();
    ::unsetenv("HOME");
    const std::string fromPasswd = DataDirectory();
    if (oldHome != nullptr) {
        ::setenv("HOME", savedHome.c_str(), 1);
    }
    ASSERT_EQ(::chdir(before.c_str()), 0);

    EXPECT_EQ(fallback, "/home/voltrace-test");
    EXPECT_FALSE(fromPasswd.empty());
    EXPECT_NE(fromPasswd, "/home/voltrace-test");
}

}  // namespace

}  // namespace voltrace
