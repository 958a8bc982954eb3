// SPDX-License-Identifier: MIT
#include "linux/cli/autostart.h"
#include "linux/cli/command_line.h"
#include "linux/cli/data_location.h"
#include "linux/cli/display_check.h"
#include "linux/cli/lock_directory.h"
#include "linux/shell/instance_guard.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

// Checks what the program settles around its window: which directory and file hold the data, when
// the home file is copied, which key and lock directory an instance gets, whether a display is
// there, what the options mean and what the login entry says. Most tests walk a table of cases and
// compare one call's result for each row. Those that touch the disk work inside a TempDir, and the
// steps within such a test often build on the files left by the step before. The umask and the
// working directory belong to the whole process, so tests that change them put them back.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DataLocation, TheDirectoryFollowsTheOption)
{
    const DataEnvironment environment{"/work/here", "/home/ann", "/data/xdg"};
    const DataEnvironment noXdg{"/work/here", "/home/ann", ""};
    const DataEnvironment relativeXdg{"/work/here", "/home/ann", "rel/xdg"};
    struct Case {
        DataLocation location;
        const char* dataDir;
        // A reference, so rows can share the named environments. Rows that build one in place are
        // fine too: aggregate initialisation keeps the temporary alive as long as the table.
        const DataEnvironment& environment;
        const char* expected;
    };
    // Relative directories are joined to the working directory first. "../../../.." becomes
    // "/work/here/../../../..", where two steps use up "here" and "work" and the other two stay at
    // "/". A trailing slash or "/." leaves one slash at the end, and names such as "..a" or "b.."
    // are ordinary names. The XDG rows add "voltrace" to the variable, or to ".local/share" under
    // the home when it is empty or relative.
    const Case cases[] = {
        {DataLocation::WORKING_DIRECTORY, "", environment, "/work/here"},
        {DataLocation::DIRECTORY, "/srv/profiles", environment, "/srv/profiles"},
        {DataLocation::DIRECTORY, "sub/dir", environment, "/work/here/sub/dir"},
        {DataLocation::DIRECTORY, "../up", environment, "/work/up"},
        // Taken lexically: runs of slashes and "." go, each "name/.." pair is taken out,
        // and ".." stops at the root; no link is looked at.
        {DataLocation::DIRECTORY, "sub//dir/./", environment, "/work/here/sub/dir/"},
        {DataLocation::DIRECTORY, "a/./b/../c", environment, "/work/here/a/c"},
        {DataLocation::DIRECTORY, "../../../..", environment, "/"},
        {DataLocation::DIRECTORY, "/srv/x/../profiles/.", environment, "/srv/profiles/"},
        {DataLocation::DIRECTORY, ".hidden/..a/b..", environment, "/work/here/.hidden/..a/b.."},
        {DataLocation::XDG, "", DataEnvironment{"/w", "/home/ann", "/data//xdg/./"}, "/data/xdg/voltrace"},
        {DataLocation::XDG, "", DataEnvironment{"/w", "/home/ann/../bob/", ""},
         "/home/bob/.local/share/voltrace"},
        {DataLocation::XDG, "", environment, "/data/xdg/voltrace"},
        {DataLocation::XDG, "", noXdg, "/home/ann/.local/share/voltrace"},
        // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
        {DataLocation::XDG, "", relativeXdg, "/home/ann/.local/share/voltrace"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseDataDirectory(c.location, c.dataDir, c.environment), c.expected) << c.dataDir;
    }
}

TEST(DataLocation, TheFirstXdgStartCopiesTheHomeFileOnceAndNeverOverwrites)
{
    TempDir dir;
    const std::string home = dir.File("Voltrace.dat");
    const std::string xdg = dir.File("xdg.dat");
    int error = 0;
    EXPECT_EQ(CopyHomeDataFile(home, xdg, error), CopyResult::NOTHING_TO_COPY) << "no home file";
    EXPECT_FALSE(fs::exists(xdg));

    Write(home, "home profiles");
    // Read-only on purpose: a copy that took over this mode could not be saved to later.
    ASSERT_EQ(::chmod(home.c_str(), 0444), 0);
    EXPECT_EQ(CopyHomeDataFile(home, xdg, error), CopyResult::COPIED);
    EXPECT_EQ(Read(xdg), "home profiles");
    EXPECT_EQ(Read(home), "home profiles") << "copied, not moved";
    struct stat status {};
    ASSERT_EQ(::stat(xdg.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "a read-only home file gives a copy the user may write";
    EXPECT_FALSE(fs::exists(xdg + ".copy")) << "no partial copy left";

    // Write opens the file for output, which mode 0444 would refuse to anyone but root.
    ASSERT_EQ(::chmod(home.c_str(), 0644), 0);
    Write(home, "newer home profiles");
    // The answer is the same as for a missing home file: an existing target also means there is
    // nothing to do.
    EXPECT_EQ(CopyHomeDataFile(home, xdg, error), CopyResult::NOTHING_TO_COPY);
    EXPECT_EQ(Read(xdg), "home profiles") << "an existing file is never overwritten";

    // A special or oversized file in the home directory is no data file to copy.
    const std::string fifo = dir.File("fifo.dat");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir.File("large.dat");
    // One byte over the limit, the smallest size that must be refused.
    Write(large, std::string(HOME_COPY_LIMIT + 1, 'x'));
    for (const std::string& odd : {fifo, large}) {
        // Both files aim at the same target, so anything the first one left there would change the
        // answer for the second.
        EXPECT_EQ(CopyHomeDataFile(odd, dir.File("other.dat"), error), CopyResult::NOT_COPYABLE) << odd;
        EXPECT_FALSE(fs::exists(dir.File("other.dat")));
        EXPECT_FALSE(fs::exists(dir.File("other.dat.copy"))) << "no partial copy left";
    }
    // The refused file keeps its full size: it is neither cut nor moved.
    EXPECT_EQ(fs::file_size(large), HOME_COPY_LIMIT + 1);
}

TEST(DataLocation, TheCopyIsTheOwnersToWriteAndReadableWhereTheHomeFileWas)
{
    struct Case {
        mode_t source;
        mode_t umask;
        mode_t copy;
    };
    // The copy gets 0600 plus the read bits that group and others had. For 0755 that is 0600 +
    // 0044 = 0644, so the execute bits go. The umask takes nothing away: 0277 applied to 0644
    // would leave only 0400, but the last row still expects 0644.
    const Case cases[] = {
        {0444, 022, 0644}, {0400, 022, 0600},  {0640, 022, 0640}, {0755, 022, 0644},
        {0604, 022, 0604}, {0444, 0277, 0644},  // the owner's bits are not the umask's to take
    };
    for (const Case& c : cases) {
        // The trace prints modes in decimal, so 0444 shows as 292.
        SCOPED_TRACE(std::to_string(c.source) + " under umask " + std::to_string(c.umask));
        TempDir dir;
        // 20003 bytes with a distinct end, so a copy that loses or repeats a piece does not
        // compare equal.
        const std::string contents = std::string(20000, 'p') + "end";
        Write(dir.File("home.dat"), contents);
        // Done after Write, because several of these modes would keep an ordinary user from
        // writing the file.
        ASSERT_EQ(::chmod(dir.File("home.dat").c_str(), c.source), 0);
        // Put back straight after the copy, before the first ASSERT that could leave the test with
        // the umask still changed.
        const mode_t saved = ::umask(c.umask);
        // Starts at a value that success must replace with 0.
        int error = -1;
        const CopyResult result = CopyHomeDataFile(dir.File("home.dat"), dir.File("xdg.dat"), error);
        ::umask(saved);
        ASSERT_EQ(result, CopyResult::COPIED);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Read(dir.File("xdg.dat")), contents);
        struct stat status {};
        ASSERT_EQ(::stat(dir.File("xdg.dat").c_str(), &status), 0);
        // The wider mask also shows a set-user-id, set-group-id or sticky bit, which the copy must
        // not have.
        EXPECT_EQ(status.st_mode & 07777, c.copy);
        ASSERT_EQ(::stat(dir.File("home.dat").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.source) << "the home file is not changed";
    }
}

TEST(DataLocation, OnlyASmallRegularHomeFileIsCopied)
{
    TempDir dir;
    // The limit itself is still allowed: this file is copied, while the one a byte longer is not.
    Write(dir.File("at-limit"), std::string(HOME_COPY_LIMIT, 'a'));
    Write(dir.File("over-limit"), std::string(HOME_COPY_LIMIT + 1, 'o'));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.File("directory").c_str(), 0700), 0);
    // A relative target is looked up from the link's own directory, so this leads to the file
    // beside it.
    ASSERT_EQ(::symlink("at-limit", dir.File("link").c_str()), 0);
    // The device reports a size of 0 and never ends when read, so a check of the size alone would
    // let it through. What the link leads to has to be a regular file.
    ASSERT_EQ(::symlink("/dev/zero", dir.File("device").c_str()), 0);
    struct Case {
        const char* from;
        const char* to;
        CopyResult result;
        int error;
    };
    // A FIFO returns at once, without waiting for a writer.
    const Case cases[] = {
        {"at-limit", "copy-1", CopyResult::COPIED, 0},
        {"link", "copy-2", CopyResult::COPIED, 0},
        {"over-limit", "copy-3", CopyResult::NOT_COPYABLE, 0},
        {"fifo", "copy-4", CopyResult::NOT_COPYABLE, 0},
        {"directory", "copy-5", CopyResult::NOT_COPYABLE, 0},
        {"device", "copy-6", CopyResult::NOT_COPYABLE, 0},
        {"missing", "copy-7", CopyResult::NOTHING_TO_COPY, ENOENT},
        {"at-limit", "no-such-directory/copy-8", CopyResult::FAILED, ENOENT},
    };
    // Each row has a target of its own, since one left by an earlier row would turn the result
    // into NOTHING_TO_COPY.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        int error = -1;
        EXPECT_EQ(CopyHomeDataFile(dir.File(c.from), dir.File(c.to), error), c.result);
        // A file refused for its kind or size gives 0, while a missing one gives ENOENT although
        // the result is only NOTHING_TO_COPY. A caller has to go by the result and not by the
        // error alone.
        EXPECT_EQ(error, c.error);
        if (c.result == CopyResult::COPIED) {
            // This holds for the link as well: its target's contents are copied, not the link.
            EXPECT_EQ(fs::file_size(dir.File(c.to)), HOME_COPY_LIMIT);
        } else {
            // symlink_status does not follow links, so even a dangling link left at the target
            // would be noticed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File(c.to)))) << "no copy";
        }
        EXPECT_FALSE(fs::exists(dir.File(std::string(c.to) + ".copy"))) << "no partial copy left";
    }
    EXPECT_EQ(fs::file_size(dir.File("over-limit")), HOME_COPY_LIMIT + 1);
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
}

TEST(DataLocation, NoCopyIsMadeThroughAnotherUsersLink)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a link of another owner can only be made by root";
    }
    TempDir dir;
    Write(dir.File("Voltrace.dat"), "home profiles");
    fs::create_directory(dir.File("elsewhere"));
    ASSERT_EQ(::mkdir(dir.File("shared").c_str(), 01777), 0);
    // mkdir's mode is cut by the umask, so chmod makes the directory writable by everyone, with
    // the sticky bit set.
    ASSERT_EQ(::chmod(dir.File("shared").c_str(), 01777), 0);
    const std::string planted = dir.File("shared/voltrace");
    ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), planted.c_str()), 0);
    // lchown changes the owner of the link itself, where chown would follow it and change
    // "elsewhere".
    ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
    int error = 0;
    // The link stands in the middle of the target path, not at its end, so looking at the last
    // name alone would not notice it. The refusal is reported as nothing to copy, not as a
    // failure.
    EXPECT_EQ(CopyHomeDataFile(dir.File("Voltrace.dat"), planted + "/Voltrace.dat", error),
              CopyResult::NOTHING_TO_COPY);
    EXPECT_TRUE(fs::is_empty(dir.File("elsewhere")));
}

TEST(DataLocation, ReadersWithoutAWindowTakeTheHomeFileUntilItIsCopied)
{
    TempDir dir;
    const DataEnvironment environment{dir.File("work"), dir.File(""), ""};
    const std::string xdgFile = dir.File("xdg/Voltrace.dat");
    // With neither file there, the answer is still the XDG name.
    EXPECT_EQ(ReadableDataPath(DataLocation::XDG, xdgFile, environment), xdgFile);
    Write(dir.File("Voltrace.dat"), "home");
    // Compared as paths, so a doubled slash between the home directory and the file name makes no
    // difference.
    EXPECT_EQ(fs::path(ReadableDataPath(DataLocation::XDG, xdgFile, environment)),
              fs::path(dir.File("Voltrace.dat")));
    // The home file stands in for the XDG location only. Other locations give back the path they
    // were given.
    EXPECT_EQ(ReadableDataPath(DataLocation::WORKING_DIRECTORY, "/w/Voltrace.dat", environment),
              "/w/Voltrace.dat");
    fs::create_directory(dir.File("xdg"));
    Write(xdgFile, "xdg");
    // Both files exist now and the XDG one wins, so later changes to the home file are no longer
    // seen.
    EXPECT_EQ(ReadableDataPath(DataLocation::XDG, xdgFile, environment), xdgFile);
}

TEST(DataLocation, ReadersWithoutAWindowTakeOnlyAHomeFileThatWouldBeCopied)
{
    TempDir dir;
    const DataEnvironment environment{dir.File("work"), dir.File(""), ""};
    const std::string xdgFile = dir.File("xdg/Voltrace.dat");
    fs::create_directory(dir.File("xdg"));
    // Anything at the XDG file's name, even a dangling link, is the file the window takes.
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), xdgFile.c_str()), 0);
    Write(dir.File("Voltrace.dat"), "home");
    // A test for existence that follows links would call this name free and wrongly fall back to
    // the home file.
    EXPECT_EQ(ReadableDataPath(DataLocation::XDG, xdgFile, environment), xdgFile);
    // Removes the link itself. With the name free again, the cases below turn only on what kind of
    // file the home one is.
    fs::remove(xdgFile);
    fs::remove(dir.File("Voltrace.dat"));
    for (const char* kind : {"fifo", "large", "directory"}) {
        SCOPED_TRACE(kind);
        const std::string home = dir.File("Voltrace.dat");
        // Made into a std::string so that the text is compared and not the pointers.
        if (kind == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(home.c_str(), 0600), 0);
        } else if (kind == std::string("large")) {
            Write(home, std::string(HOME_COPY_LIMIT + 1, 'x'));
        } else {
            ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        }
        EXPECT_EQ(ReadableDataPath(DataLocation::XDG, xdgFile, environment), xdgFile);
        // The next kind is made under the same name, so this one has to go first.
        fs::remove(home);
    }
}

TEST(DataLocation, TheWrittenFileIsWhereALinkLeadsEvenToAMissingFile)
{
    TempDir dir;
    fs::create_directory(dir.File("real"));
    Write(dir.File("real/file"), "x");
    ASSERT_EQ(::symlink("real/file", dir.File("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("real/Missing.dat", dir.File("to-missing").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("to-missing").c_str(), dir.File("chain").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("linkdir").c_str()), 0);
    // Seen from "real", where the link lies, "../real/Other.dat" leads back into the same
    // directory.
    ASSERT_EQ(::symlink("../real/Other.dat", dir.File("real/up").c_str()), 0);
    ASSERT_EQ(::symlink("loop-b", dir.File("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", dir.File("loop-b").c_str()), 0);
    // The temporary directory may itself lie behind a link. The expected names start from its
    // resolved path because the results do.
    const std::string top = fs::canonical(dir.Path()).string();
    const std::string real = top + "/real";
    struct Case {
        const char* name;
        std::string written;
    };
    // "chain" takes two steps, to "to-missing" and on to "real/Missing.dat", which need not exist.
    // In "linkdir/up" the directory is a link and so is the name inside it: the first gives
    // "real/up", the second "real/Other.dat".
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
    // The working directory belongs to the whole process. The checks up to its return are EXPECTs,
    // which do not leave the test early.
    fs::current_path(dir.File("linkdir"));
    EXPECT_EQ(WrittenFilePath("up"), real + "/Other.dat");
    // The working directory is really "real", reached through "linkdir", so ".." is the top
    // directory, where "to-missing" lies.
    EXPECT_EQ(WrittenFilePath("../to-missing"), real + "/Missing.dat");
    fs::current_path(saved);
    // Links that lead round in a circle give a name, and no endless walk.
    EXPECT_FALSE(WrittenFilePath(dir.File("loop-a")).empty());
}

TEST(InstanceKey, EveryNameOfOneFileGivesOneKeyAndOtherFilesOthers)
{
    TempDir dir;
    fs::create_directory(dir.File("real"));
    const std::string file = dir.File("real/Voltrace.dat");
    Write(file, "x");
    ASSERT_EQ(::symlink(file.c_str(), dir.File("link.dat").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("linkdir").c_str()), 0);

    const QString key = InstanceKey(file);
    EXPECT_EQ(key.size(), 32);
    // Only lowercase digits are allowed, so one file cannot have two keys that differ in case.
    EXPECT_TRUE(std::all_of(key.begin(), key.end(),
                            [](QChar c) { return QStringLiteral("0123456789abcdef").contains(c); }));
    EXPECT_EQ(InstanceKey(dir.File("link.dat")), key);
    EXPECT_EQ(InstanceKey(dir.File("linkdir/Voltrace.dat")), key);
    // The dots are resolved before the key is made, so a roundabout spelling counts as the same
    // file.
    EXPECT_EQ(InstanceKey(dir.File("real/../real/./Voltrace.dat")), key);

    const fs::path saved = fs::current_path();
    fs::current_path(dir.File("real"));
    EXPECT_EQ(InstanceKey("Voltrace.dat"), key) << "a relative name";
    fs::current_path(saved);

    // A file not there yet has its key, the same before and after it is made.
    const std::string missing = dir.File("linkdir/Other.dat");
    // The last name does not exist yet, so the key has to rest on where the path leads and not on
    // anything read from the file.
    const QString missingKey = InstanceKey(missing);
    EXPECT_NE(missingKey, key);
    // Made through "real" while the key is asked for through "linkdir", so both names have to
    // resolve to one.
    Write(dir.File("real/Other.dat"), "y");
    EXPECT_EQ(InstanceKey(missing), missingKey);
}

// The places a lock directory is looked for, inside one temporary directory: a runtime
// directory, a home and a cache directory of its own.
class LockPlaces {
public:
    // create_directory leaves a mode that depends on the umask. The chmod gives every case the
    // same private start, which its set-up may then loosen.
    LockPlaces()
    {
        for (const char* name : {"runtime", "home", "cache"}) {
            fs::create_directory(m_dir.File(name));
            ::chmod(m_dir.File(name).c_str(), 0700);
        }
    }
    std::string Runtime() const { return m_dir.File("runtime"); }
    std::string Home() const { return m_dir.File("home"); }
    std::string Cache() const { return m_dir.File("cache"); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

private:
    TempDir m_dir;
};

// Gives the mode in decimal, so 0700 comes out as 7 * 64 = 448. lstat looks at the name itself, so
// a link put in place of the directory would show its own mode.
std::string ModeOf(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return "missing";
    }
    return std::to_string(info.st_mode & 07777);
}

TEST(LockDirectory, TheRuntimeDirectoryElseTheUsersOwnCacheDirectory)
{
    const unsigned uid = ::getuid();
    struct Case {
        const char* what;
        // Takes the places as const because it changes only what is on disk, before the directory
        // is asked for.
        std::function<void(const LockPlaces&)> setUp;
        std::string runtime;   // as $XDG_RUNTIME_DIR; "@" stands for the runtime directory
        std::string cache;     // as $XDG_CACHE_HOME; "@" stands for the cache directory
        std::string expected;  // under the temporary directory; "" for none
    };
    const auto nothing = [](const LockPlaces&) {};
    // A runtime directory that does not qualify leads on to the cache directory. A cache directory
    // that does not qualify ends the search with no result, and the home is not tried instead: it
    // serves only when the cache variable is empty or relative. In the last row the parent is
    // writable by all, but its sticky bit keeps others from renaming "mine".
    const std::vector<Case> cases{
        {"a usable runtime directory", nothing, "@", "@", "runtime/voltrace"},
        {"no runtime directory", nothing, "", "@", "cache/voltrace"},
        {"a relative runtime directory", nothing, "runtime", "@", "cache/voltrace"},
        {"a missing runtime directory", nothing, "@/missing", "@", "cache/voltrace"},
        {"a runtime directory others may write into",
         [](const LockPlaces& places) { ::chmod(places.Runtime().c_str(), 0777); }, "@", "@",
         "cache/voltrace"},
        {"a runtime voltrace that is a link",
         [](const LockPlaces& places) {
             ::symlink(places.Cache().c_str(), places.File("runtime/voltrace").c_str());
         },
         "@", "@", "cache/voltrace"},
        {"a runtime voltrace open to others",
         [](const LockPlaces& places) { ::mkdir(places.File("runtime/voltrace").c_str(), 0777); }, "@", "@",
         "cache/voltrace"},
        {"a runtime voltrace that is a file",
         [](const LockPlaces& places) { Write(places.File("runtime/voltrace"), "x"); }, "@", "@",
         "cache/voltrace"},
        {"no cache variable: under the home, made with its parents", nothing, "", "", "home/.cache/voltrace"},
        {"a relative cache variable: under the home", nothing, "", "cache", "home/.cache/voltrace"},
        {"a cache voltrace that is a link",
         [](const LockPlaces& places) {
             ::mkdir(places.File("elsewhere").c_str(), 0700);
             ::symlink(places.File("elsewhere").c_str(), places.File("cache/voltrace").c_str());
         },
         "", "@", ""},
        {"a cache voltrace open to others",
         [](const LockPlaces& places) {
             ::mkdir(places.File("cache/voltrace").c_str(), 0700);
             ::chmod(places.File("cache/voltrace").c_str(), 0755);
         },
         "", "@", ""},
        {"a cache directory others could rename it out of",
         [](const LockPlaces& places) { ::chmod(places.Cache().c_str(), 0777); }, "", "@", ""},
        {"a cache directory in a sticky one others write into",
         [](const LockPlaces& places) {
             ::chmod(places.Cache().c_str(), 01777);
             ::mkdir(places.File("cache/mine").c_str(), 0700);
         },
         "", "@/mine", "cache/mine/voltrace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New directories for each row, so one set-up cannot affect the next.
        const LockPlaces places;
        c.setUp(places);
        // Only a leading "@" is replaced: "@/missing" becomes the runtime directory followed by
        // "/missing". Values such as "" or "runtime" go through as they are, which the empty and
        // relative cases need.
        const auto place = [](const std::string& value, const std::string& directory) {
            return value.rfind('@', 0) == 0 ? directory + value.substr(1) : value;
        };
        // An empty expectation has to stay empty and not turn into the path of the temporary
        // directory.
        const std::string expected = c.expected.empty() ? "" : places.File(c.expected);
        EXPECT_EQ(PrepareLockDirectory(place(c.runtime, places.Runtime()), place(c.cache, places.Cache()),
                                       places.Home(), uid),
                  expected);
        if (!expected.empty()) {
            EXPECT_EQ(ModeOf(expected), "448");  // 0700
        }
    }
}

TEST(LockDirectory, IsNamedWithItsLinksResolved)
{
    const LockPlaces places;
    ASSERT_EQ(::symlink(places.Home().c_str(), places.File("home-link").c_str()), 0);
    // The home is given through a link but the answer names the real directory, so both spellings
    // lead to one lock place.
    EXPECT_EQ(PrepareLockDirectory("", "", places.File("home-link"), ::getuid()),
              places.File("home/.cache/voltrace"));
    // With both variables empty and a relative home there is no absolute place left, and the
    // result is empty.
    EXPECT_EQ(PrepareLockDirectory("", "", "relative/home", ::getuid()), "");
}

TEST(LockDirectory, AnotherUsersDirectoryIsNeverUsed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make directories another user owns";
    }
    constexpr unsigned OTHER = 65534;
    const LockPlaces places;
    // Theirs where ours would be, in the runtime directory and in the cache directory.
    for (const std::string& path : {places.File("runtime/voltrace"), places.File("cache/voltrace")}) {
        // Mode 0700 is what a good lock directory has, so only the owner can be the reason for
        // turning these down.
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::chown(path.c_str(), OTHER, OTHER), 0);
    }
    EXPECT_EQ(PrepareLockDirectory(places.Runtime(), places.Cache(), places.Home(), 0), "");
    // A cache directory of theirs that holds a voltrace of ours: they could swap it.
    fs::remove(places.File("cache/voltrace"));
    // Made by root and so owned by the uid asked for. The chown after it changes the directory
    // around it, which is then the only thing wrong.
    ASSERT_EQ(::mkdir(places.File("cache/voltrace").c_str(), 0700), 0);
    ASSERT_EQ(::chown(places.Cache().c_str(), OTHER, OTHER), 0);
    EXPECT_EQ(PrepareLockDirectory("", places.Cache(), places.Home(), 0), "");
    // The same places are the other user's own.
    EXPECT_EQ(PrepareLockDirectory(places.Runtime(), places.Cache(), places.Home(), OTHER),
              places.File("runtime/voltrace"));
}

TEST(DisplayCheck, AWindowNeedsADisplayOfThePlatformAskedFor)
{
    struct Case {
        DisplayEnvironment environment;
        std::vector<std::string> arguments;
        bool expected;
    };
    const std::vector<std::string> none{"voltrace"};
    // With no platform named, either display will do. Otherwise the named one needs its own
    // variable: "xcb" goes with DISPLAY, "wayland" and "wayland-egl" with WAYLAND_DISPLAY, and
    // "offscreen" needs neither. In a list one match is enough, so "wayland;xcb" passes with
    // DISPLAY=":0" alone. Options after a colon are ignored, and a -platform argument overrides
    // the variable.
    const Case cases[] = {
        {{"", "", ""}, none, false},
        {{":0", "", ""}, none, true},
        {{"", "wayland-0", ""}, none, true},
        {{"", "", "xcb"}, none, false},
        {{"", "wayland-0", "xcb"}, none, false},
        {{":0", "", "wayland"}, none, false},
        {{"", "wayland-0", "wayland-egl"}, none, true},
        {{":0", "", "wayland;xcb"}, none, true},
        {{"", "", "wayland;xcb"}, none, false},
        {{"", "", "offscreen"}, none, true},
        {{"", "", "xcb:nograb"}, none, false},
        {{"", "", "offscreen"}, {"voltrace", "-platform", "xcb"}, false},
        {{"", "", ""}, {"voltrace", "-platform", "offscreen"}, true},
        {{"", "", ""}, {"voltrace", "--platform=offscreen"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasGraphicalSession(c.environment, c.arguments), c.expected)
            << "DISPLAY=" << c.environment.display << " WAYLAND_DISPLAY=" << c.environment.waylandDisplay
            << " QT_QPA_PLATFORM=" << c.environment.qpaPlatform << " args " << c.arguments.size();
    }
}

TEST(CommandLine, OptionsGiveTheirModeAndConflictsAreErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        ProgramMode mode;
        DataLocation location;
        StatusFormat format;
    };
    using M = ProgramMode;
    using L = DataLocation;
    using F = StatusFormat;
    // A format option without --watch already means STATUS, while with --watch it only sets the
    // format. Two modes, two locations or two formats together are errors. So is --what without
    // --export-csv, since it only chooses what the export holds.
    const Case cases[] = {
        {{}, M::WINDOW, L::WORKING_DIRECTORY, F::TEXT},
        {{"--xdg"}, M::WINDOW, L::XDG, F::TEXT},
        {{"--data-dir", "/d"}, M::WINDOW, L::DIRECTORY, F::TEXT},
        {{"--data-dir=/d", "-platform", "xcb"}, M::WINDOW, L::DIRECTORY, F::TEXT},
        {{"--help"}, M::HELP, L::WORKING_DIRECTORY, F::TEXT},
        {{"-h"}, M::HELP, L::WORKING_DIRECTORY, F::TEXT},
        {{"--version"}, M::VERSION, L::WORKING_DIRECTORY, F::TEXT},
        {{"--autostart", "on"}, M::AUTOSTART, L::WORKING_DIRECTORY, F::TEXT},
        {{"--status", "--xdg"}, M::STATUS, L::XDG, F::TEXT},
        {{"--json"}, M::STATUS, L::WORKING_DIRECTORY, F::JSON},
        {{"--format", "waybar"}, M::STATUS, L::WORKING_DIRECTORY, F::WAYBAR},
        {{"--watch", "--format", "waybar"}, M::WATCH, L::WORKING_DIRECTORY, F::WAYBAR},
        {{"--watch", "--json", "--data-dir", "x"}, M::WATCH, L::DIRECTORY, F::JSON},
        {{"--export-csv", "-"}, M::EXPORT_CSV, L::WORKING_DIRECTORY, F::TEXT},
        {{"--bogus"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"extra"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--xdg", "--data-dir", "/d"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--autostart", "maybe"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--autostart", "on", "--status"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--watch"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--format", "xml"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--json", "--format", "waybar"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health", "--xdg"}, M::HEALTH, L::XDG, F::TEXT},
        {{"--health-plot", "c.svg"}, M::HEALTH_PLOT, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--what", "health"}, M::EXPORT_CSV, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--what", "profiles"}, M::EXPORT_CSV, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--what", "wear"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--what", "health"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health", "--json"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health", "--health-plot", "c.svg"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health-plot", ""}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
    };
    for (const Case& c : cases) {
        // The program's name comes first, as in argv, and is not read as an option.
        std::vector<std::string> arguments{"voltrace"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine parsed = ParseCommandLine(arguments);
        SCOPED_TRACE(c.arguments.empty() ? std::string() : c.arguments.front());
        EXPECT_EQ(parsed.mode, c.mode) << parsed.text;
        // For an error only the mode and the message count, so the last two columns of those rows
        // are not compared.
        if (c.mode != M::USAGE_ERROR) {
            EXPECT_EQ(parsed.location, c.location);
            EXPECT_EQ(parsed.format, c.format);
        } else {
            EXPECT_NE(parsed.text.find("voltrace: "), std::string::npos);
            EXPECT_EQ(parsed.text.find('\n'), std::string::npos) << "one line";
        }
    }
    // The directory comes back as typed. Joining it to the working directory is left to
    // ChooseDataDirectory.
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", "rel/d"}).dataDir, "rel/d");
    // Names keep their bytes, also where they are no valid UTF-8.
    const std::string oddName = "caf\xe9-\xff\xfe.d";
    // The byte e9 opens a three-byte UTF-8 sequence, but "-" follows it. Decoding the name to
    // Unicode and encoding it again would replace such bytes and name another file.
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", oddName}).dataDir, oddName);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--export-csv=" + oddName}).exportTarget, oddName);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", "d\xc3\xa9j\xc3\xa0"}).dataDir,
              "d\xc3\xa9j\xc3\xa0");
    // The message repeats the unknown argument byte for byte too.
    EXPECT_NE(ParseCommandLine({"voltrace", "extra-" + oddName}).text.find("extra-" + oddName),
              std::string::npos);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--export-csv", "out.csv"}).exportTarget, "out.csv");
    EXPECT_TRUE(ParseCommandLine({"voltrace", "--export-csv", "-", "--what", "health"}).exportHealth);
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--export-csv", "-", "--what", "profiles"}).exportHealth);
    // Without --what the export holds the profiles.
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--export-csv", "-"}).exportHealth);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--health-plot", oddName}).healthPlotTarget, oddName);
    EXPECT_TRUE(ParseCommandLine({"voltrace", "--autostart", "on"}).autostartOn);
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--autostart", "off"}).autostartOn);
}

TEST(Autostart, TheEntryStartsTheProgramWithXdgAndIsRemovedAgain)
{
    EXPECT_EQ(AutostartEntryPath("/cfg", "/home/ann"), "/cfg/autostart/io.github.voltrace.Voltrace.desktop");
    // An empty first argument falls back to ".config" under the home directory.
    EXPECT_EQ(AutostartEntryPath("", "/home/ann"),
              "/home/ann/.config/autostart/io.github.voltrace.Voltrace.desktop");
    // The line breaks on both sides pin the whole line, so nothing may stand before Exec or after
    // --xdg.
    EXPECT_NE(AutostartEntryText("voltrace").find("\nExec=voltrace --xdg\n"), std::string::npos);
    // Without the quotes the space would split the path, and "/opt/my" would be taken for the
    // program.
    EXPECT_NE(AutostartEntryText("/opt/my apps/voltrace").find("\nExec=\"/opt/my apps/voltrace\" --xdg\n"),
              std::string::npos);
    // In an Exec line "%" starts a field code, so a literal one is doubled: "100%" is written as
    // "100%%".
    EXPECT_NE(AutostartEntryText("/opt/100%/voltrace").find("\nExec=\"/opt/100%%/voltrace\" --xdg\n"),
              std::string::npos);

    TempDir dir;
    const std::string entry = AutostartEntryPath(dir.File("config"), dir.File(""));
    bool ok = false;
    // The "config" and "autostart" directories do not exist yet, so turning autostart on has to
    // make them. Success comes back through ok, and the returned text is the message for the user.
    SetAutostart(true, entry, AutostartEntryText("voltrace"), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read(entry), AutostartEntryText("voltrace"));
    SetAutostart(false, entry, "", ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(fs::exists(entry));
    // A second removal counts as success, so turning autostart off can be repeated, and only the
    // message says that nothing was there.
    const std::string again = SetAutostart(false, entry, "", ok);
    EXPECT_TRUE(ok) << "removing an absent entry is no failure";
    EXPECT_NE(again.find("no login entry"), std::string::npos);
}

}  // namespace

}  // namespace voltrace
