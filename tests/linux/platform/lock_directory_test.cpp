// SPDX-License-Identifier: MIT
#include "linux/platform/lock_directory.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

// The places a lock directory is looked for, inside one temporary directory: a runtime
// directory, a home and a cache directory of its own.
class LockPlaces {
public:
    LockPlaces()
    {
        for (const char* name : {"runtime", "home", "cache"}) {
            // create_directory leaves the mode to the umask, so the mode is set explicitly
            // afterwards. Every case thus starts from directories that only their owner can enter
            // or write.
            fs::create_directory(m_dir.File(name));
            ::chmod(m_dir.File(name).c_str(), 0700);
        }
    }
    std::string Runtime() const { return m_dir.File("runtime"); }
    std::string Home() const { return m_dir.File("home"); }
    std::string Cache() const { return m_dir.File("cache"); }
    // Names may contain slashes, such as "runtime/voltrace"; nothing is created by asking for a
    // path.
    std::string File(const std::string& name) const { return m_dir.File(name); }

private:
    TempDir m_dir;
};

std::string ModeOf(const std::string& path)
{
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link reports its own mode and not that of its
    // target.
    if (::lstat(path.c_str(), &info) != 0) {
        return "missing";
    }
    // The mask drops the file type but keeps the sticky and set-id bits. The result is decimal
    // text: 0700 is 7 * 64, so "448".
    return std::to_string(info.st_mode & 07777);
}

TEST(LockDirectory, TheRuntimeDirectoryElseTheUsersOwnCacheDirectory)
{
    const unsigned uid = ::getuid();
    struct Case {
        const char* what;
        std::function<void(const LockPlaces&)> setUp;
        std::string runtime;   // as $XDG_RUNTIME_DIR; "@" stands for the runtime directory
        std::string cache;     // as $XDG_CACHE_HOME; "@" stands for the cache directory
        std::string expected;  // under the temporary directory; "" for none
    };
    const auto nothing = [](const LockPlaces&) {};
    // Each row departs from a usable setup in one respect. The rows about the runtime directory
    // keep a good cache directory to fall back on; those about the cache leave the runtime empty.
    // An unset or relative cache variable leads to the home, but an absolute one that is
    // unsuitable gives no directory at all, without trying the home.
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
         [](const LockPlaces& places) { WriteFileText(places.File("runtime/voltrace"), "x"); }, "@", "@",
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
        // Fresh directories for each case, so that links and modes set by one row cannot affect
        // the next.
        const LockPlaces places;
        c.setUp(places);
        // Only a leading "@" is replaced: "@/missing" becomes the directory's path plus
        // "/missing", while "" and the relative "runtime" are passed on unchanged.
        const auto place = [](const std::string& value, const std::string& directory) {
            return value.rfind('@', 0) == 0 ? directory + value.substr(1) : value;
        };
        // An empty expectation must stay empty; passing it to File() would yield a path inside the
        // temporary directory instead of meaning none.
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
    // The home is reached through a link, but the result must name the real directory, so that
    // both ways to the same home give the same lock path. The temporary directory's own path must
    // be free of links for the comparison to hold.
    ASSERT_EQ(::symlink(places.Home().c_str(), places.File("home-link").c_str()), 0);
    EXPECT_EQ(PrepareLockDirectory("", "", places.File("home-link"), ::getuid()),
              places.File("home/.cache/voltrace"));
    // A relative home is refused like the relative variables, and as the last place to look it
    // leaves nothing.
    EXPECT_EQ(PrepareLockDirectory("", "", "relative/home", ::getuid()), "");
}

TEST(LockDirectory, AnotherUsersDirectoryIsNeverUsed)
{
    // Giving a directory to another user with chown needs root, so an ordinary run skips this test
    // instead of failing in its setup.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to make directories another user owns";
    }
    constexpr unsigned OTHER = 65534;
    const LockPlaces places;
    // Theirs where ours would be, in the runtime directory and in the cache directory.
    for (const std::string& path : {places.File("runtime/voltrace"), places.File("cache/voltrace")}) {
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ASSERT_EQ(::chown(path.c_str(), OTHER, OTHER), 0);
    }
    // Asked for user 0, both places fail on their owner, and the usable home is not tried after
    // the unsuitable cache directory.
    EXPECT_EQ(PrepareLockDirectory(places.Runtime(), places.Cache(), places.Home(), 0), "");
    // A cache directory of theirs that holds a voltrace of ours: they could swap it.
    fs::remove(places.File("cache/voltrace"));
    ASSERT_EQ(::mkdir(places.File("cache/voltrace").c_str(), 0700), 0);
    // Now the owners are the other way round: voltrace belongs to root again, but its parent does
    // not. The runtime argument is left empty in the next call so that the cache directory alone
    // decides.
    ASSERT_EQ(::chown(places.Cache().c_str(), OTHER, OTHER), 0);
    EXPECT_EQ(PrepareLockDirectory("", places.Cache(), places.Home(), 0), "");
    // The same places are the other user's own.
    EXPECT_EQ(PrepareLockDirectory(places.Runtime(), places.Cache(), places.Home(), OTHER),
              places.File("runtime/voltrace"));
}

}  // namespace

}  // namespace voltrace
