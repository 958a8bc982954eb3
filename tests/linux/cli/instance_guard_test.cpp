// SPDX-License-Identifier: MIT
#include "linux/shell/instance_guard.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

// A private lock directory, as PrepareLockDirectory makes one.
class LockDir {
public:
    QString Path() const { return QString::fromStdString(m_dir.Path()); }
    // The file is never created in these tests. The guard needs no more than its name, since a key
    // can be made for a missing file.
    std::string DataFile() const { return m_dir.File("Voltrace.dat"); }

private:
    TempDir m_dir{"voltrace-guard"};
};

// Builds the raw address for the tests that bind or connect without going through a guard.
sockaddr_un Address(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The struct was zeroed above, so the copied path is followed by a terminator. The path must
    // be shorter than sun_path, which is 108 bytes on Linux.
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    return address;
}

// The guard needs an event loop to answer while a second start, on another thread,
// waits for the answer as a second process would.
class InstanceGuardTest : public ::testing::Test {
protected:
    CInstanceGuard::Outcome StartAgain(const QByteArray& token)
    {
        std::atomic<bool> done{false};
        CInstanceGuard::Outcome outcome = CInstanceGuard::Outcome::NO_LOCK;
        std::thread second([&] {
            // The guard is created inside the thread because a QObject belongs to the thread that
            // makes it, and it is destroyed there too.
            CInstanceGuard guard(m_dir.Path(), m_dir.DataFile());
            outcome = guard.Acquire(token);
            done = true;
        });
        const QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired()) {
            // The first guard lives on this thread and answers from its event loop. Simply joining
            // here would leave the second start waiting for an answer that can't come.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The join comes before outcome is read and before the locals go out of scope, since the
        // thread writes to them by reference. After the deadline it still waits for Acquire to
        // return.
        second.join();
        return outcome;
    }

    // Tests call this before Acquire, so no request can arrive unrecorded. The slot runs on the
    // test's own thread while events are processed, so m_tokens needs no lock.
    void Record(CInstanceGuard& guard)
    {
        QObject::connect(&guard, &CInstanceGuard::showRequested,
                         [this](const QByteArray& token) { m_tokens.push_back(token); });
    }

    // QCoreApplication keeps references to argc and argv, so they are members declared above m_app
    // and outlive it.
    int m_argc = 1;
    char m_name[8] = "guard";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    LockDir m_dir;
    std::vector<QByteArray> m_tokens;
};

TEST_F(InstanceGuardTest, ASecondStartsRequestIsDeliveredWithItsTokenAndAnswered)
{
    {
        CInstanceGuard first(m_dir.Path(), m_dir.DataFile());
        Record(first);
        // A first start has nobody to pass its token to, so this text must not turn up in
        // m_tokens.
        ASSERT_EQ(first.Acquire("unused"), CInstanceGuard::Outcome::FIRST);
        ASSERT_TRUE(first.Listens());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(first.SocketPath()).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // On Linux, connecting to a socket file takes write permission on it, so 0600 keeps other
        // users out.
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        EXPECT_EQ(StartAgain("token-from-the-launcher"), CInstanceGuard::Outcome::SHOWN);
        // An empty token is still a request to show the window and is delivered as an empty entry,
        // not dropped.
        EXPECT_EQ(StartAgain(""), CInstanceGuard::Outcome::SHOWN);
        EXPECT_EQ(m_tokens, (std::vector<QByteArray>{"token-from-the-launcher", ""}));
    }
    // The first has ended: its socket went with it and the next start is the first.
    const QString socketPath = m_dir.Path() + "/" + InstanceKey(m_dir.DataFile()) + ".socket";
    EXPECT_FALSE(QFile::exists(socketPath));
    CInstanceGuard next(m_dir.Path(), m_dir.DataFile());
    EXPECT_EQ(next.Acquire(""), CInstanceGuard::Outcome::FIRST);
}

TEST_F(InstanceGuardTest, AKilledRunsSocketFileIsReplaced)
{
    CInstanceGuard first(m_dir.Path(), m_dir.DataFile());
    Record(first);
    // What a killed run leaves: the socket's file, with nobody listening on it.
    const sockaddr_un address = Address(first.SocketPath());
    // bind makes the socket's file, and close does not remove it. As listen is never called, the
    // file is left with nobody behind it.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    ASSERT_TRUE(QFile::exists(first.SocketPath()));

    // Binding to a path that exists fails, so Acquire has to clear the old file away first.
    // Whether this start is the first can't hang on that file being there, or a killed run would
    // block all later ones.
    ASSERT_EQ(first.Acquire(""), CInstanceGuard::Outcome::FIRST);
    EXPECT_TRUE(first.Listens());
    EXPECT_EQ(StartAgain("after-the-crash"), CInstanceGuard::Outcome::SHOWN);
    EXPECT_EQ(m_tokens, std::vector<QByteArray>{"after-the-crash"});
}

TEST_F(InstanceGuardTest, ARequestFromAnotherUserIsIgnored)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    CInstanceGuard first(m_dir.Path(), m_dir.DataFile());
    Record(first);
    ASSERT_EQ(first.Acquire(""), CInstanceGuard::Outcome::FIRST);
    // Opened up as a careless setup might, so only the peer check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first.SocketPath()).constData(), 0666), 0);
    const sockaddr_un address = Address(first.SocketPath());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child shares copies of the guard and the test framework, so it leaves through _exit in
    // each branch. A normal exit path could run the guard's clean-up and take away the parent's
    // socket. The group is changed before the user, because a process that has given up root may
    // no longer change its group.
    if (child == 0) {
        // Exit 0: connected as nobody, and the connection was closed (or reset, the
        // request unread) without an answer.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::_exit(4);
        }
        // The request is one line, the word "show" and the token; the - 1 leaves out the string's
        // terminator. Codes 3 and 4 mark a failed setup, so it can't pass for an ignored request.
        const char request[] = "show stranger\n";
        ::send(fd, request, sizeof(request) - 1, MSG_NOSIGNAL);
        char answer[16];
        ::_exit(::recv(fd, answer, sizeof(answer), 0) <= 0 ? 0 : 1);
    }
    int status = 0;
    const QDeadlineTimer deadline(10000);
    // WNOHANG keeps this loop turning, because the guard can only close the child's connection
    // while events are processed. A blocking wait would leave the child in recv and the parent in
    // waitpid.
    while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(m_tokens.empty());
    // The owner's own start is still answered.
    EXPECT_EQ(StartAgain("mine"), CInstanceGuard::Outcome::SHOWN);
    // Exactly one token: the stranger's request neither arrived late nor kept the guard from
    // serving its owner.
    EXPECT_EQ(m_tokens, std::vector<QByteArray>{"mine"});
}

}  // namespace

}  // namespace voltrace
