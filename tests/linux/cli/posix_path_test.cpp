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

// The expected strings are computed by lexically_normal() as the test runs, so a new entry in
// PATHS needs no result beside it. The failure message puts the path in quotes because the empty
// one would otherwise print as nothing.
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

// All thirty pairs of base and tail are compared. The rules of operator/ that JoinPath has to
// match are that an absolute tail replaces the base, an empty tail leaves "/work/here" ending in a
// slash, and no second slash is added after a base that already ends in one.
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
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the next line uses it.
    std::ofstream(dir.File("file")) << "x";
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.File("file").c_str(), dir.File("to-file").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("dangling").c_str()), 0);
    struct Case {
        const char* name;
        bool exists;
        bool regular;
    };
    // The two answers differ on purpose. A dangling link counts as an entry, so PathEntryExists
    // looks at the link itself, while IsRegularFileAt says true for "to-file" and so follows it.
    // The empty name stands for the directory, and a name below a plain file counts as absent.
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
    // This target is relative and is resolved from the directory that holds the link, unlike the
    // absolute targets of the other two links.
    ASSERT_EQ(::symlink("real/Voltrace.dat", dir.File("relative-link.dat").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("dangling").c_str()), 0);
    // The names are appended as plain text, so they land inside the directory only if this string
    // ends in a separator.
    const std::string base = dir.File("");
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
    // The working directory belongs to the whole process. The checks up to its restoration are
    // EXPECT and not ASSERT, so a failing one cannot return early and leave later tests inside a
    // temporary directory.
    fs::current_path(dir.File("linkdir"));
    EXPECT_EQ(WeaklyCanonicalPath("Voltrace.dat"),
              fs::weakly_canonical(dir.File("real/Voltrace.dat")).string());
    // The working directory is really "real", entered through a link. From there ".." is the
    // directory above it, "linkdir" leads back to "real", and the missing New.dat is appended to
    // that.
    EXPECT_EQ(WeaklyCanonicalPath("../linkdir/New.dat"),
              fs::weakly_canonical(dir.File("real/New.dat")).string());
    fs::current_path(saved);
}

TEST(PosixPath, MakesMissingParentsAndSaysWhyItCannot)
{
    TempDir dir;
    // The result is 0 or an errno value. Doubled and trailing slashes must not count as empty
    // names.
    EXPECT_EQ(MakeDirectories(dir.File("a/b//c/")), 0);
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    EXPECT_EQ(MakeDirectories(dir.File("a/b")), 0) << "already there";

    std::ofstream(dir.File("file")) << "x";
    // mkdir() itself reports EEXIST here. ENOTDIR tells the caller that the name is taken by
    // something that is no directory, which separates it from the success for "already there".
    EXPECT_EQ(MakeDirectories(dir.File("file")), ENOTDIR);
    EXPECT_EQ(MakeDirectories(dir.File("file/sub")), ENOTDIR);
    EXPECT_EQ(MakeDirectories(""), ENOENT);

    ASSERT_EQ(::symlink(dir.File("a").c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(MakeDirectories(dir.File("link/b/new")), 0) << "through a link to a directory";
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/new")));

    // Root is not held back by permission bits, so the refusal can only be provoked as an ordinary
    // user.
    if (::geteuid() != 0) {
        // Mode 0500 still lets the path be searched but forbids new entries. The write bit is
        // given back afterwards, since entries of "a" cannot be deleted without it.
        ASSERT_EQ(::chmod(dir.File("a").c_str(), 0500), 0);
        EXPECT_EQ(MakeDirectories(dir.File("a/locked/x")), EACCES);
        ::chmod(dir.File("a").c_str(), 0700);
    }
}

TEST(PosixPath, CopiesAFileIntoANewOneOnly)
{
    TempDir dir;
    // 20003 bytes need several rounds in a copy by blocks, three with blocks of 8 KiB, and the
    // different last bytes show whether the final short block arrived.
    std::ofstream(dir.File("from"), std::ios::binary) << std::string(20000, 'p') << "end";
    ASSERT_EQ(::chmod(dir.File("from").c_str(), 0640), 0);
    ASSERT_TRUE(CopyRegularFile(dir.File("from"), dir.File("to")));
    std::ifstream copied(dir.File("to"), std::ios::binary);
    // The braces matter: with parentheses this line would declare a function.
    const std::string bytes{std::istreambuf_iterator<char>(copied), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes, std::string(20000, 'p') + "end");
    struct stat status {};
    ASSERT_EQ(::stat(dir.File("to").c_str(), &status), 0);
    EXPECT_EQ(
        status.st_mode & 0777, 0640 & ~[] {
            // The mask can only be read by setting another, so it is set to 0 and put back at
            // once. With a mask of 077, for example, the copy of a 0640 file is expected to have
            // 0600.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());

    std::ofstream(dir.File("other")) << "other";
    EXPECT_FALSE(CopyRegularFile(dir.File("other"), dir.File("to"))) << "never over an existing file";
    std::ifstream kept(dir.File("to"), std::ios::binary);
    // Opening the target with truncation would have left 0 or 5 bytes here.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()).size(),
              20003u);

    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(CopyRegularFile(dir.File("fifo"), dir.File("from-fifo")))
        << "returns, does not wait for a writer";
    // A refused source must leave no empty target behind.
    EXPECT_FALSE(PathEntryExists(dir.File("from-fifo")));
    EXPECT_FALSE(CopyRegularFile(dir.File("missing"), dir.File("from-missing")));
    EXPECT_FALSE(PathEntryExists(dir.File("from-missing")));
}

}  // namespace

}  // namespace voltrace
