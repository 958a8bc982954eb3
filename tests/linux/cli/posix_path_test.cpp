// SPDX-License-Identifier: MIT
#include "linux/cli/posix_path.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

// The paths the program builds and is given, and the awkward ones: runs of slashes,
// dots, ".." that climbs past the start or the root, trailing slashes.
const char* const PATHS[] = {
    "",
    ".",
    "..",
    "/",
    "//a",
    "//.",
    "///a//b/",
    "a",
    "a/",
    "a/.",
    "a/./",
    "./a",
    "a/..",
    "a/../",
    "a/../..",
    "../a/..",
    "a/b/../..",
    "a/b/../../..",
    "/..",
    "/../a",
    "/a/..",
    "/a/b/../c",
    "/a/./b/.",
    "../../x",
    "x/../../y",
    "/home/ann/.local/share/voltrace",
    "/work/here/../up",
    "sub//dir/",
    "a/.../b",
    "..a/b..",
    ".hidden/./x",
};

// lexically_normal supplies the expected text, so a path added to PATHS needs no answer beside it.
// "a/b/../../.." keeps the one ".." that climbs past the start and gives "..", "/../a" drops it at
// the root and gives "/a", "a/.." gives "." rather than an empty string, and "a/." keeps its slash
// as "a/".
TEST(PosixPath, NormalFormsAreThoseOfStdFilesystem)
{
    for (const char* path : PATHS) {
        EXPECT_EQ(LexicallyNormalPath(path), fs::path(path).lexically_normal().string())
            << '"' << path << '"';
    }
    // libstdc++ leaves a path of slashes alone as it is; the root has one.
    EXPECT_EQ(LexicallyNormalPath("//"), "/");
    EXPECT_EQ(LexicallyNormalPath("///"), "/");
}

// Each base meets each tail, thirty pairs in all. An absolute tail replaces the base, so
// "/work/here" and "/abs" give "/abs"; an empty tail still adds a separator, so "rel" becomes
// "rel/". Nothing is normalised: "a//" with "../up" stays "a//../up".
TEST(PosixPath, JoinsAsStdFilesystemDoes)
{
    const char* const bases[] = {"", "/", "/work/here", "/work/here/", "rel", "a//"};
    const char* const tails[] = {"", "sub/dir", "/abs", "../up", "x/"};
    for (const char* base : bases) {
        for (const char* tail : tails) {
            EXPECT_EQ(JoinPath(base, tail), (fs::path(base) / tail).string()) << base << " / " << tail;
        }
    }
}

TEST(PosixPath, EntriesFilesAndLinksAreToldApart)
{
    TempDir dir;
    std::ofstream(dir.File("file")) << "x";
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("file").c_str(), dir.File("to-file").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("dangling").c_str()), 0);
    struct Case {
        const char* name;
        bool exists;
        bool regular;
    };
    // Existence is asked of the entry itself, regularity of what it leads to: a dangling link
    // exists but is no regular file, while a link to a file is one. "file/under" is a name below a
    // regular file; the system refuses it with ENOTDIR, which has to count as absent just as
    // ENOENT does.
    const Case cases[] = {
        {"file", true, true}, {"to-file", true, true},   {"dangling", true, false},    {"fifo", true, false},
        {"", true, false},    {"missing", false, false}, {"file/under", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathEntryExists(dir.File(c.name)), c.exists) << c.name;
        EXPECT_EQ(IsRegularFileAt(dir.File(c.name)), c.regular) << c.name;
    }
}

TEST(PosixPath, CanonicalFormsAreThoseOfStdFilesystem)
{
    TempDir dir;
    fs::create_directories(dir.File("real/deeper"));
    std::ofstream(dir.File("real/Voltrace.dat")) << "x";
    ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("linkdir").c_str()), 0);
    // The link's text is relative, so it is resolved from the directory that holds the link, not
    // from the working directory.
    ASSERT_EQ(::symlink("real/Voltrace.dat", dir.File("relative-link.dat").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("dangling").c_str()), 0);
    const std::string base = dir.File("");
    // The part that exists is resolved through its links and the rest is only normalised as text:
    // "missing/dir/../Other.dat" ends in "missing/Other.dat". "dangling" counts as missing, so it
    // keeps its own name instead of its target's.
    const std::string names[] = {
        "real/Voltrace.dat",
        "linkdir/Voltrace.dat",
        "relative-link.dat",
        "linkdir/../real/./Voltrace.dat",
        "linkdir/deeper/../Voltrace.dat",
        "linkdir/Missing.dat",
        "missing/dir/../Other.dat",
        "dangling",
        "dangling/x.dat",
        "real//deeper/",
        "real/Voltrace.dat/x",
    };
    for (const std::string& name : names) {
        const std::string path = base + name;
        EXPECT_EQ(WeaklyCanonicalPath(path), fs::weakly_canonical(path).string()) << name;
    }

    // A relative name is taken from the working directory.
    const fs::path saved = fs::current_path();
    // The working directory belongs to the whole process, so it has to be put back before the test
    // ends. The checks in between are EXPECT, not ASSERT: a failed one still reaches the restore.
    fs::current_path(dir.File("linkdir"));
    EXPECT_EQ(WeaklyCanonicalPath("Voltrace.dat"),
              fs::weakly_canonical(dir.File("real/Voltrace.dat")).string());
    // Entered through the link, the working directory is "real" itself. Its ".." is the temporary
    // directory, "linkdir" leads back into "real", and the missing "New.dat" is kept as the last
    // name.
    EXPECT_EQ(WeaklyCanonicalPath("../linkdir/New.dat"),
              fs::weakly_canonical(dir.File("real/New.dat")).string());
    fs::current_path(saved);
}

TEST(PosixPath, MakesMissingParentsAndSaysWhyItCannot)
{
    TempDir dir;
    EXPECT_EQ(MakeDirectories(dir.File("a/b//c/")), 0);
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    EXPECT_EQ(MakeDirectories(dir.File("a/b")), 0) << "already there";

    std::ofstream(dir.File("file")) << "x";
    // The result is 0 or an errno value. An existing last name is a success only if it is a
    // directory; for a file the answer is ENOTDIR, although mkdir itself would say EEXIST.
    EXPECT_EQ(MakeDirectories(dir.File("file")), ENOTDIR);
    EXPECT_EQ(MakeDirectories(dir.File("file/sub")), ENOTDIR);
    EXPECT_EQ(MakeDirectories(""), ENOENT);

    ASSERT_EQ(::symlink(dir.File("a").c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(MakeDirectories(dir.File("link/b/new")), 0) << "through a link to a directory";
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/new")));

    // Root passes permission checks, so EACCES could not be provoked there.
    if (::geteuid() != 0) {
        // Mode 0500 still lets the directory be searched but not added to. The owner's write bit
        // has to come back afterwards, or the entries below could not be removed.
        ASSERT_EQ(::chmod(dir.File("a").c_str(), 0500), 0);
        EXPECT_EQ(MakeDirectories(dir.File("a/locked/x")), EACCES);
        ::chmod(dir.File("a").c_str(), 0700);
    }
}

TEST(PosixPath, ACopyIsTheOwnersToWriteAndReadableWhereTheSourceWas)
{
    constexpr std::size_t LIMIT = 64 * 1024;
    struct Case {
        mode_t source;
        mode_t umask;
        mode_t copy;
    };
    // Each row fits 0600 | (source & 0444): the owner reads and writes, the read bits are carried
    // over, and other bits are dropped, so 0755 gives 0644. The umask has no part in it: under
    // 0277 a file merely created with 0644 would end as 0400.
    const Case cases[] = {
        {0444, 022, 0644}, {0400, 022, 0600},  {0640, 022, 0640}, {0755, 022, 0644},
        {0604, 022, 0604}, {0444, 0277, 0644},  // the owner's bits are not the umask's to take
    };
    for (const Case& c : cases) {
        // The modes appear in decimal in a failure message: 0444 reads 292 and 022 reads 18.
        SCOPED_TRACE(std::to_string(c.source) + " under umask " + std::to_string(c.umask));
        // A new directory for each case, because a copy onto an existing "to" fails.
        TempDir dir;
        const std::string contents = std::string(20000, 'p') + "end";
        std::ofstream(dir.File("from"), std::ios::binary) << contents;
        ASSERT_EQ(::chmod(dir.File("from").c_str(), c.source), 0);
        // The umask is process-wide, so it is changed only around the copy and restored before the
        // first ASSERT on the result could leave the test.
        const mode_t saved = ::umask(c.umask);
        // Starting from -1 shows that success really writes 0 to error.
        int error = -1;
        const CopyResult result = CopyRegularFile(dir.File("from"), dir.File("to"), LIMIT, error);
        ::umask(saved);
        ASSERT_EQ(result, CopyResult::COPIED);
        EXPECT_EQ(error, 0);
        std::ifstream copied(dir.File("to"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), std::istreambuf_iterator<char>()),
                  contents);
        struct stat status {};
        ASSERT_EQ(::stat(dir.File("to").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.copy);
        ASSERT_EQ(::stat(dir.File("from").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.source) << "the source is not changed";
    }
}

TEST(PosixPath, OnlyASmallRegularFileIsCopiedAndNeverOverAnother)
{
    constexpr std::size_t LIMIT = 64 * 1024;
    TempDir dir;
    // The limit is inclusive: 65536 bytes are copied, 65537 are refused.
    std::ofstream(dir.File("at-limit"), std::ios::binary) << std::string(LIMIT, 'a');
    std::ofstream(dir.File("over-limit"), std::ios::binary) << std::string(LIMIT + 1, 'o');
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.File("directory").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("at-limit", dir.File("link").c_str()), 0);
    // The device is reached through a link, and links are followed. Reading /dev/zero never ends,
    // so it has to be refused for its type.
    ASSERT_EQ(::symlink("/dev/zero", dir.File("device").c_str()), 0);
    std::ofstream(dir.File("taken")) << "taken";
    struct Case {
        const char* from;
        const char* to;
        CopyResult result;
    };
    // A FIFO returns at once, without waiting for a writer.
    const Case cases[] = {
        {"at-limit", "copy-1", CopyResult::COPIED},         {"link", "copy-2", CopyResult::COPIED},
        {"over-limit", "copy-3", CopyResult::NOT_COPYABLE}, {"fifo", "copy-4", CopyResult::NOT_COPYABLE},
        {"directory", "copy-5", CopyResult::NOT_COPYABLE},  {"device", "copy-6", CopyResult::NOT_COPYABLE},
        {"missing", "copy-7", CopyResult::NOTHING_TO_COPY}, {"at-limit", "taken", CopyResult::FAILED},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_EQ(CopyRegularFile(dir.File(c.from), dir.File(c.to), LIMIT, error), c.result) << c.from;
        if (c.result == CopyResult::COPIED) {
            EXPECT_EQ(fs::file_size(dir.File(c.to)), LIMIT) << c.from;
        } else if (c.result == CopyResult::FAILED) {
            // An existing target is left alone and reported as EEXIST; its contents are read back
            // after the loop.
            EXPECT_EQ(error, EEXIST);
        } else {
            EXPECT_FALSE(PathEntryExists(dir.File(c.to))) << c.from << ": no partial copy";
        }
    }
    std::ifstream kept(dir.File("taken"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "taken");
    EXPECT_EQ(fs::file_size(dir.File("over-limit")), LIMIT + 1);
}

TEST(PosixPath, TheWrittenFileIsWhereALinkLeadsEvenToAMissingFile)
{
    TempDir dir;
    fs::create_directory(dir.File("real"));
    std::ofstream(dir.File("real/file")) << "x";
    ASSERT_EQ(::symlink("real/file", dir.File("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("real/Missing.dat", dir.File("to-missing").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("to-missing").c_str(), dir.File("chain").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("linkdir").c_str()), 0);
    // The link lies inside "real", so its ".." is taken from there. Reached as "linkdir/up" it
    // still leads to "real/Other.dat".
    ASSERT_EQ(::symlink("../real/Other.dat", dir.File("real/up").c_str()), 0);
    // The temporary directory may itself lie below a link, so the expected paths start from its
    // canonical form.
    const std::string real = fs::canonical(dir.File("real")).string();
    struct Case {
        const char* name;
        std::string written;
    };
    // Unlike WeaklyCanonicalPath, a last link is followed even when its target is missing: "chain"
    // leads to "to-missing" and that to "real/Missing.dat", which is where a write would create
    // the file. A name that is no link gets only its directory resolved.
    const Case cases[] = {
        {"real/file", real + "/file"},
        {"to-file", real + "/file"},
        {"to-missing", real + "/Missing.dat"},
        {"chain", real + "/Missing.dat"},
        {"linkdir/New.dat", real + "/New.dat"},
        {"linkdir/up", real + "/Other.dat"},
        {"plain.csv", fs::canonical(dir.Path()).string() + "/plain.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WrittenFilePath(dir.File(c.name)), c.written) << c.name;
    }
}

}  // namespace

}  // namespace voltrace
