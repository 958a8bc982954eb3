// SPDX-License-Identifier: MIT
#include "linux/platform/data_location.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

// Checks where the data file lives and how a file from the home directory gets there, working on
// real files in a TempDir wherever the disk matters. ChooseDataDirectory turns the option and
// environment into a directory, CopyHomeDataFile seeds the XDG file, ReadableDataPath picks
// between the two for a reader, and WrittenFilePath follows links to the file a write would reach.
// Copying and reading have to agree on which home files count, so HOME_COPY_LIMIT, FIFOs and
// directories are tried against both. Where a test changes the umask or the working directory,
// which the whole process shares, it puts the old value back.
TEST(DataLocation, TheDirectoryFollowsTheOption)
{
    const DataEnvironment environment{"/work/here", "/home/ann", "/data/xdg"};
    const DataEnvironment noXdg{"/work/here", "/home/ann", ""};
    const DataEnvironment relativeXdg{"/work/here", "/home/ann", "rel/xdg"};
    struct Case {
        DataLocation location;
        const char* dataDir;
        // A reference, so rows can share the environments above. The rows that build one in place
        // stay valid in the loop, because brace initialization of an aggregate extends the
        // temporary's life to that of the array.
        const DataEnvironment& environment;
        const char* expected;
    };
    // A relative directory is joined to the working directory first: "../up" becomes
    // "/work/here/../up", loses "here/.." and gives "/work/up". A final slash or "." leaves a
    // trailing slash, while names that merely contain dots, such as "..a", stay whole.
    const Case cases[] = {
        {DataLocation::WorkingDirectory, "", environment, "/work/here"},
        {DataLocation::Directory, "/srv/profiles", environment, "/srv/profiles"},
        {DataLocation::Directory, "sub/dir", environment, "/work/here/sub/dir"},
        {DataLocation::Directory, "../up", environment, "/work/up"},
        // Taken lexically: runs of slashes and "." go, each "name/.." pair is taken out,
        // and ".." stops at the root; no link is looked at.
        {DataLocation::Directory, "sub//dir/./", environment, "/work/here/sub/dir/"},
        {DataLocation::Directory, "a/./b/../c", environment, "/work/here/a/c"},
        {DataLocation::Directory, "../../../..", environment, "/"},
        {DataLocation::Directory, "/srv/x/../profiles/.", environment, "/srv/profiles/"},
        {DataLocation::Directory, ".hidden/..a/b..", environment, "/work/here/.hidden/..a/b.."},
        {DataLocation::Xdg, "", DataEnvironment{"/w", "/home/ann", "/data//xdg/./"}, "/data/xdg/voltrace"},
        {DataLocation::Xdg, "", DataEnvironment{"/w", "/home/ann/../bob/", ""},
         "/home/bob/.local/share/voltrace"},
        {DataLocation::Xdg, "", environment, "/data/xdg/voltrace"},
        {DataLocation::Xdg, "", noXdg, "/home/ann/.local/share/voltrace"},
        // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
        {DataLocation::Xdg, "", relativeXdg, "/home/ann/.local/share/voltrace"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseDataDirectory(c.location, c.dataDir, c.environment), c.expected) << c.dataDir;
    }
}

// The steps build on each other: the xdg file made by the second call is what turns the last one
// into NothingToCopy.
TEST(DataLocation, TheFirstXdgStartCopiesTheHomeFileOnceAndNeverOverwrites)
{
    TempDir dir;
    const std::string home = dir.File("Voltrace.dat");
    const std::string xdg = dir.File("xdg.dat");
    int error = 0;
    EXPECT_EQ(CopyHomeDataFile(home, xdg, error), CopyResult::NothingToCopy) << "no home file";
    EXPECT_FALSE(fs::exists(xdg));

    WriteFileText(home, "home profiles");
    ASSERT_EQ(::chmod(home.c_str(), 0444), 0);
    EXPECT_EQ(CopyHomeDataFile(home, xdg, error), CopyResult::Copied);
    EXPECT_EQ(ReadFileText(xdg), "home profiles");
    EXPECT_EQ(ReadFileText(home), "home profiles") << "copied, not moved";
    struct stat status {};
    ASSERT_EQ(::stat(xdg.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "a read-only home file gives a copy the user may write";
    EXPECT_FALSE(fs::exists(xdg + ".copy")) << "no partial copy left";

    // Writable again so that the home file can be changed. It is now newer than the copy, yet the
    // copy's existence decides and not its age.
    ASSERT_EQ(::chmod(home.c_str(), 0644), 0);
    WriteFileText(home, "newer home profiles");
    EXPECT_EQ(CopyHomeDataFile(home, xdg, error), CopyResult::NothingToCopy);
    EXPECT_EQ(ReadFileText(xdg), "home profiles") << "an existing file is never overwritten";

    // A special or oversized file in the home directory is no data file to copy.
    const std::string fifo = dir.File("fifo.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir.File("large.dat");
    WriteFileText(large, std::string(HOME_COPY_LIMIT + 1, 'x'));
    for (const std::string& odd : {fifo, large}) {
        EXPECT_EQ(CopyHomeDataFile(odd, dir.File("other.dat"), error), CopyResult::NotCopyable) << odd;
        EXPECT_FALSE(fs::exists(dir.File("other.dat")));
        EXPECT_FALSE(fs::exists(dir.File("other.dat.copy"))) << "no partial copy left";
    }
    EXPECT_EQ(fs::file_size(large), HOME_COPY_LIMIT + 1);
}

TEST(DataLocation, TheCopyIsTheOwnersToWriteAndReadableWhereTheHomeFileWas)
{
    struct Case {
        mode_t source;
        mode_t umask;
        mode_t copy;
    };
    // In these rows the copy has the source's read bits plus owner write, and execute bits are
    // dropped, so 0755 gives 0644. The umask takes nothing away: 0277 would cut 0644 down to 0400,
    // but the last row still expects 0644.
    const Case cases[] = {
        {0444, 022, 0644}, {0400, 022, 0600},  {0640, 022, 0640}, {0755, 022, 0644},
        {0604, 022, 0604}, {0444, 0277, 0644},  // the owner's bits are not the umask's to take
    };
    for (const Case& c : cases) {
        // std::to_string prints decimal, so the first row shows up as "292 under umask 18".
        SCOPED_TRACE(std::to_string(c.source) + " under umask " + std::to_string(c.umask));
        TempDir dir;
        const std::string contents = std::string(20000, 'p') + "end";
        WriteFileText(dir.File("home.dat"), contents);
        ASSERT_EQ(::chmod(dir.File("home.dat").c_str(), c.source), 0);
        // Set only around the copy, with no ASSERT before it is restored: an early return would
        // leave the umask in force for later tests.
        const mode_t saved = ::umask(c.umask);
        // Starts at -1 so that the check for 0 proves a successful copy sets it.
        int error = -1;
        const CopyResult result = CopyHomeDataFile(dir.File("home.dat"), dir.File("xdg.dat"), error);
        ::umask(saved);
        ASSERT_EQ(result, CopyResult::Copied);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(ReadFileText(dir.File("xdg.dat")), contents);
        struct stat status {};
        ASSERT_EQ(::stat(dir.File("xdg.dat").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.copy);
        ASSERT_EQ(::stat(dir.File("home.dat").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.source) << "the home file is not changed";
    }
}

TEST(DataLocation, OnlyASmallRegularHomeFileIsCopied)
{
    TempDir dir;
    // Exactly the limit is copied and one byte more is refused, so the bound is inclusive.
    WriteFileText(dir.File("at-limit"), std::string(HOME_COPY_LIMIT, 'a'));
    WriteFileText(dir.File("over-limit"), std::string(HOME_COPY_LIMIT + 1, 'o'));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.File("directory").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("at-limit", dir.File("link").c_str()), 0);
    // A size check alone would not stop this one: a device reports a length of 0, and reading it
    // never ends.
    ASSERT_EQ(::symlink("/dev/zero", dir.File("device").c_str()), 0);
    struct Case {
        const char* from;
        const char* to;
        CopyResult result;
        // An errno value. It is 0 where the file is refused for its kind or size, and ENOENT for a
        // missing source even though that counts as NothingToCopy.
        int error;
    };
    // A FIFO returns at once, without waiting for a writer.
    const Case cases[] = {
        {"at-limit", "copy-1", CopyResult::Copied, 0},
        {"link", "copy-2", CopyResult::Copied, 0},
        {"over-limit", "copy-3", CopyResult::NotCopyable, 0},
        {"fifo", "copy-4", CopyResult::NotCopyable, 0},
        {"directory", "copy-5", CopyResult::NotCopyable, 0},
        {"device", "copy-6", CopyResult::NotCopyable, 0},
        {"missing", "copy-7", CopyResult::NothingToCopy, ENOENT},
        {"at-limit", "no-such-directory/copy-8", CopyResult::Failed, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        int error = -1;
        EXPECT_EQ(CopyHomeDataFile(dir.File(c.from), dir.File(c.to), error), c.result);
        EXPECT_EQ(error, c.error);
        if (c.result == CopyResult::Copied) {
            EXPECT_EQ(fs::file_size(dir.File(c.to)), HOME_COPY_LIMIT);
        } else {
            // symlink_status does not follow links, so even a dangling link left at the target
            // name would be noticed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File(c.to)))) << "no copy";
        }
        EXPECT_FALSE(fs::exists(dir.File(std::string(c.to) + ".copy"))) << "no partial copy left";
    }
    EXPECT_EQ(fs::file_size(dir.File("over-limit")), HOME_COPY_LIMIT + 1);
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
}

// The parent of the target is a link owned by another user in a sticky directory that everyone may
// write to. The copy must not pass through it, and the result is NothingToCopy rather than Failed.
TEST(DataLocation, NoCopyIsMadeThroughAnotherUsersLink)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a link of another owner can only be made by root";
    }
    TempDir dir;
    WriteFileText(dir.File("Voltrace.dat"), "home profiles");
    fs::create_directory(dir.File("elsewhere"));
    ASSERT_EQ(::mkdir(dir.File("shared").c_str(), 01777), 0);
    // mkdir's mode is cut by the umask, 01777 under 022 becoming 01755, so chmod sets it in full.
    ASSERT_EQ(::chmod(dir.File("shared").c_str(), 01777), 0);
    const std::string planted = dir.File("shared/voltrace");
    ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), planted.c_str()), 0);
    // lchown changes the link itself; chown would follow it and change "elsewhere" instead.
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    int error = 0;
    EXPECT_EQ(CopyHomeDataFile(dir.File("Voltrace.dat"), planted + "/Voltrace.dat", error),
              CopyResult::NothingToCopy);
    EXPECT_TRUE(fs::is_empty(dir.File("elsewhere")));
}

TEST(DataLocation, ReadersWithoutAWindowTakeTheHomeFileUntilItIsCopied)
{
    TempDir dir;
    const DataEnvironment environment{dir.File("work"), dir.File(""), ""};
    const std::string xdgFile = dir.File("xdg/Voltrace.dat");
    EXPECT_EQ(ReadableDataPath(DataLocation::Xdg, xdgFile, environment), xdgFile);
    WriteFileText(dir.File("Voltrace.dat"), "home");
    // Compared as paths because the home directory comes from dir.File("") and may bring a doubled
    // slash, which path comparison ignores.
    EXPECT_EQ(fs::path(ReadableDataPath(DataLocation::Xdg, xdgFile, environment)),
              fs::path(dir.File("Voltrace.dat")));
    // The home file exists by now, but only the Xdg location falls back to it.
    EXPECT_EQ(ReadableDataPath(DataLocation::WorkingDirectory, "/w/Voltrace.dat", environment),
              "/w/Voltrace.dat");
    fs::create_directory(dir.File("xdg"));
    WriteFileText(xdgFile, "xdg");
    EXPECT_EQ(ReadableDataPath(DataLocation::Xdg, xdgFile, environment), xdgFile);
}

TEST(DataLocation, ReadersWithoutAWindowTakeOnlyAHomeFileThatWouldBeCopied)
{
    TempDir dir;
    const DataEnvironment environment{dir.File("work"), dir.File(""), ""};
    const std::string xdgFile = dir.File("xdg/Voltrace.dat");
    fs::create_directory(dir.File("xdg"));
    // Anything at the XDG file's name, even a dangling link, is the file the window takes.
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), xdgFile.c_str()), 0);
    WriteFileText(dir.File("Voltrace.dat"), "home");
    // An existence check that follows links would find nothing here and wrongly pick the home
    // file.
    EXPECT_EQ(ReadableDataPath(DataLocation::Xdg, xdgFile, environment), xdgFile);
    // Removes the link, not its target, so from here on only the kind of home file decides.
    fs::remove(xdgFile);
    fs::remove(dir.File("Voltrace.dat"));
    for (const char* kind : {"fifo", "large", "directory"}) {
        SCOPED_TRACE(kind);
        const std::string home = dir.File("Voltrace.dat");
        // Compared through std::string, since == on two char pointers compares addresses.
        if (kind == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(home.c_str(), 0600), 0);
        } else if (kind == std::string("large")) {
            WriteFileText(home, std::string(HOME_COPY_LIMIT + 1, 'x'));
        } else {
            ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        }
        EXPECT_EQ(ReadableDataPath(DataLocation::Xdg, xdgFile, environment), xdgFile);
        fs::remove(home);
    }
}

// The walk goes on through links whose target is missing: "chain" leads to "to-missing", which
// leads to real/Missing.dat, and that name is returned although no such file exists.
TEST(DataLocation, TheWrittenFileIsWhereALinkLeadsEvenToAMissingFile)
{
    TempDir dir;
    fs::create_directory(dir.File("real"));
    WriteFileText(dir.File("real/file"), "x");
    ASSERT_EQ(::symlink("real/file", dir.File("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("real/Missing.dat", dir.File("to-missing").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("to-missing").c_str(), dir.File("chain").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("linkdir").c_str()), 0);
    // A relative target counts from the directory the link really lies in, so "linkdir/up" starts
    // from real and gives real/Other.dat.
    ASSERT_EQ(::symlink("../real/Other.dat", dir.File("real/up").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b", dir.File("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", dir.File("loop-b").c_str()), 0);
    // The temporary directory may itself be reached through a link, so the expected paths are
    // built on its resolved name.
    const std::string top = fs::canonical(dir.Path()).string();
    const std::string real = top + "/real";
    struct Case {
        const char* name;
        std::string written;
    };
    const Case cases[] = {
        {"real/file", real + "/file"},
        {"to-file", real + "/file"},
        {"to-missing", real + "/Missing.dat"},
        {"chain", real + "/Missing.dat"},
        {"linkdir/New.dat", real + "/New.dat"},
        {"linkdir/up", real + "/Other.dat"},
        {"real/../linkdir/./New.dat", real + "/New.dat"},
        {"plain.csv", top + "/plain.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrittenFilePath(dir.File(c.name)), c.written) << c.name;
    }
    // A relative name is taken from the working directory.
    const fs::path saved = fs::current_path();
    fs::current_path(dir.File("linkdir"));
    EXPECT_EQ(WrittenFilePath("up"), real + "/Other.dat");
    EXPECT_EQ(WrittenFilePath("../to-missing"), real + "/Missing.dat");
    // Left before dir is destroyed, or later tests would start in a directory belonging to this
    // one.
    fs::current_path(saved);
    // Links that lead round in a circle give a name, and no endless walk.
    EXPECT_FALSE(WrittenFilePath(dir.File("loop-a")).empty());
}

}  // namespace

}  // namespace voltrace
