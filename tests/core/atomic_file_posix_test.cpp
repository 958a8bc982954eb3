// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/atomic_file.h"
#include "core/profile_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

// Special files and links in the data file's place, POSIX kinds: a FIFO, a directory and
// a link to a device; the Windows twins are in atomic_file_win32_test.cpp.
namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;

// The kinds of entry that may carry the data file's name without being a data file.
enum class Special { Fifo, Directory, LinkToDevice };

void MakeSpecial(Special kind, const std::string& path)
{
    switch (kind) {
    case Special::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Special::Directory: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
    case Special::LinkToDevice: ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0); break;
    }
}

TEST(SpecialDataFile, LoadsAsUnreadableWithoutBlockingAndIsNotReplaced)
{
    for (const Special kind : {Special::Fifo, Special::Directory, Special::LinkToDevice}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempDir dir;
        const std::string path = dir.File("Voltrace.dat");
        MakeSpecial(kind, path);
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        FakeClock clock(START);
        // A FIFO with no writer would hang a blocking open here.
        CProfileStore store(clock, path);
        EXPECT_FALSE(store.Load(path));
        EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 10), 5.0) << "the defaults stay";
        EXPECT_EQ(store.SaveNow(), SaveResult::NotAFile);
        EXPECT_EQ(store.SaveAtExit(), SaveResult::NotAFile);

        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Voltrace.dat"}) << "no temporary file left";
    }
}

TEST(SpecialDataFile, TheAtomicReplaceRefusesThemToo)
{
    TempDir dir;
    const std::string path = dir.File("Voltrace.dat");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_FALSE(ReplaceFileAtomically(path, bytes, sizeof bytes));
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(LeftoverTemporaries, ALinkedDataFileIsCleanedBesideTheFileItPointsAt)
{
    // A save through a link writes its temporary file beside the target.
    TempDir dir;
    std::filesystem::create_directory(dir.File("store"));
    const std::string target = dir.File("store/Real.dat");
    WriteBytes(target, std::vector<std::uint8_t>(DATA_FILE_SIZE, 1));
    const std::string link = dir.File("Voltrace.dat");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    WriteBytes(dir.File("store/Real.dat.tmp.5.0"), {1});
    WriteBytes(dir.File("Voltrace.dat.tmp.5.0"), {1});  // not where this file's saves write

    EXPECT_EQ(RemoveLeftoverTemporaries(link), 1);
    EXPECT_EQ(Names(dir.File("store")), std::set<std::string>{"Real.dat"});
    EXPECT_TRUE(std::filesystem::exists(dir.File("Voltrace.dat.tmp.5.0")));
}

}  // namespace

}  // namespace voltrace
