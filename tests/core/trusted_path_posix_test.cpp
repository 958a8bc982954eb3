// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/trusted_path_posix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Which links the data file's path may lead through, for a user other than the one who
// made them: the test runs the walk in a child that takes the user's id, so it needs
// root to hand out the owners.
namespace voltrace {

namespace {

constexpr uid_t USER = 60001;   // the one who runs the program
constexpr uid_t OTHER = 60002;  // another user, who shares /tmp with them
constexpr const char* REFUSED = "(refused)";

// What work answers when run by the given user, in a child process.
template <typename Work>
std::string RunAs(uid_t user, Work work)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return "(no pipe)";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) {
            ::_exit(2);
        }
        const std::string answer = work();
        const bool sent =
            ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return "(child failed)";
    }
    return answer;
}

// The walk of path as the given user sees it: the resolved path, or REFUSED.
std::string ResolveAs(uid_t user, const std::string& path)
{
    return RunAs(user, [&path] {
        const std::optional<std::string> resolved = ResolveTrustedPath(path);
        return resolved ? *resolved : std::string(REFUSED);
    });
}

void MakeDirectory(const std::string& path, mode_t mode, uid_t owner)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void MakeLink(const std::string& target, const std::string& path, uid_t owner)
{
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0) << path;
}

class TrustedPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "links of other owners can only be made by root";
        }
        // Others may pass through the test's directory, as through /tmp's.
        ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
        MakeDirectory(m_dir.File("home"), 0700, USER);
        WriteBytes(m_dir.File("home/notes.txt"), {'n'});
        ASSERT_EQ(::chown(m_dir.File("home/notes.txt").c_str(), USER, USER), 0);
    }

    std::string Home(const std::string& name) const { return m_dir.File("home/" + name); }

    TempDir m_dir;
};

TEST_F(TrustedPath, ALinkIsFollowedOnlyWhereNoOtherUserCouldHavePlacedIt)
{
    struct Place {
        const char* name;
        mode_t mode;
        uid_t owner;
    };
    const Place places[] = {
        {"private", 0700, USER},   // the user's own directory
        {"tmp", 01777, 0},         // /tmp
        {"shared", 01777, OTHER},  // another user's directory that everyone may write to
        {"open", 0777, 0},         // writable by all, without the sticky bit
    };
    for (const Place& place : places) {
        MakeDirectory(m_dir.File(place.name), place.mode, place.owner);
    }
    struct Case {
        const char* place;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"private", USER, true},  {"private", 0, true},  {"private", OTHER, false}, {"tmp", USER, true},
        {"tmp", 0, true},         {"tmp", OTHER, false}, {"shared", USER, true},    {"shared", 0, false},
        {"shared", OTHER, false}, {"open", USER, true},  {"open", 0, true},         {"open", OTHER, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string link =
            m_dir.File(std::string(c.place) + "/Voltrace" + std::to_string(n++) + ".dat");
        MakeLink(Home("notes.txt"), link, c.linkOwner);
        SCOPED_TRACE(link + " owned by " + std::to_string(c.linkOwner));
        EXPECT_EQ(ResolveAs(USER, link), c.followed ? Home("notes.txt") : REFUSED);
    }
    // Root, too, follows no other user's link in /tmp.
    EXPECT_EQ(ResolveAs(0, m_dir.File("tmp/Voltrace5.dat")), REFUSED);
}

TEST_F(TrustedPath, EveryLinkOnTheWayIsJudgedAndResolved)
{
    MakeDirectory(m_dir.File("tmp"), 01777, 0);
    MakeDirectory(Home("data"), 0700, USER);
    // Another user's link to a directory of the user's, used as a directory on the way.
    MakeLink(Home("data"), m_dir.File("tmp/planted"), OTHER);
    EXPECT_EQ(ResolveAs(USER, m_dir.File("tmp/planted/Voltrace.dat")), REFUSED);
    // A link of another user that a link of the user's leads to.
    MakeLink(m_dir.File("tmp/planted"), Home("via"), USER);
    EXPECT_EQ(ResolveAs(USER, Home("via/Voltrace.dat")), REFUSED);

    // The user's own links, relative and chained, resolved as the kernel would.
    WriteBytes(Home("data/Voltrace.dat"), {'d'});
    MakeLink("data", Home("rel"), USER);
    MakeLink("rel/../data/Voltrace.dat", Home("chain.dat"), USER);
    MakeLink(Home("chain.dat"), m_dir.File("tmp/mine.dat"), USER);
    struct Case {
        std::string path;
        std::string resolved;
    };
    const Case cases[] = {
        {Home("rel/Voltrace.dat"), Home("data/Voltrace.dat")},
        {Home("chain.dat"), Home("data/Voltrace.dat")},
        {m_dir.File("tmp/mine.dat"), Home("data/Voltrace.dat")},
        {Home("./rel/../rel//x/../Voltrace.dat"), Home("data/Voltrace.dat")},
        {Home("missing/dir/Voltrace.dat"), Home("missing/dir/Voltrace.dat")},
        {Home("notes.txt"), Home("notes.txt")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveAs(USER, c.path), c.resolved) << c.path;
    }
}

TEST_F(TrustedPath, ALinkToAMissingFileStandsForItselfAndALoopIsLeftToTheSystem)
{
    MakeLink(Home("gone.dat"), Home("Voltrace.dat"), USER);
    EXPECT_EQ(ResolveAs(USER, Home("Voltrace.dat")), Home("Voltrace.dat"));
    MakeLink("loop-b", Home("loop-a"), USER);
    MakeLink("loop-a", Home("loop-b"), USER);
    const std::string loop = ResolveAs(USER, Home("loop-a"));
    EXPECT_NE(loop, REFUSED);
    struct stat info {};
    EXPECT_NE(::stat(loop.c_str(), &info), 0) << "the loop is no file: " << loop;
}

TEST_F(TrustedPath, TheStoreNeitherReadsNorWritesThroughAnotherUsersLink)
{
    MakeDirectory(m_dir.File("tmp"), 01777, 0);
    const std::vector<std::uint8_t> notes = PatternFile();
    WriteBytes(Home("notes.txt"), notes);
    const std::string planted = m_dir.File("tmp/Voltrace.dat");
    MakeLink(Home("notes.txt"), planted, OTHER);
    const std::string answer = RunAs(USER, [&planted] {
        FakeClock clock(1'700'000'000);
        CProfileStore store(clock, planted);
        const bool defaults = store.Value(CURVE_CHARGE, 10) == 5.0 && store.State(CURVE_CHARGE, 0) == 1;
        const SaveResult periodic = store.SaveNow();
        const SaveResult atExit = store.SaveAtExit();
        return std::string(defaults ? "defaults" : "loaded") +
               (periodic == SaveResult::NotAFile && atExit == SaveResult::NotAFile ? " refused" : " saved");
    });
    EXPECT_EQ(answer, "defaults refused");
    EXPECT_EQ(ReadBytes(Home("notes.txt")), notes);
    EXPECT_EQ(Names(m_dir.File("tmp")), std::set<std::string>{"Voltrace.dat"});
    EXPECT_EQ(Names(Home("")), (std::set<std::string>{"notes.txt"})) << "no temporary file beside the target";
    struct stat link {};
    ASSERT_EQ(::lstat(planted.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

}  // namespace

}  // namespace voltrace
