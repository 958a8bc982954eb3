// SPDX-License-Identifier: MIT
#include "linux/app/instance_guard.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
    std::string DataFile() const { return m_dir.File("Voltrace.dat"); }

private:
    TempDir m_dir{"voltrace-guard"};
};

sockaddr_un Address(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    return address;
}

// The first start listens on a socket only its user may use.
void ExpectListensOnAPrivateSocket(const CInstanceGuard& guard)
{
    ASSERT_TRUE(guard.Listens());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(guard.SocketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The guard needs an event loop to answer while a second start, on another thread,
// waits for the answer as a second process would.
class InstanceGuardTest : public ::testing::Test {
protected:
    CInstanceGuard::Outcome StartAgain(const QByteArray& token) { return StartAgainIn(m_dir.Path(), token); }

    CInstanceGuard::Outcome StartAgainIn(const QString& lockDirectory, const QByteArray& token)
    {
        std::atomic<bool> done{false};
        CInstanceGuard::Outcome outcome = CInstanceGuard::Outcome::NoLock;
        std::thread second([&] {
            CInstanceGuard guard(lockDirectory, m_dir.DataFile());
            outcome = guard.Acquire(token);
            done = true;
        });
        const QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        second.join();
        return outcome;
    }

    // Keeps each request's token and, as the window does once it is shown, answers it.
    void Record(CInstanceGuard& guard)
    {
        QObject::connect(&guard, &CInstanceGuard::showRequested, [this, &guard](const QByteArray& token) {
            m_tokens.push_back(token);
            guard.AnswerShowRequests(true);
        });
    }

    // Runs the event loop for a while, as the window's loop runs between requests.
    static void RunEvents(int milliseconds)
    {
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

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
        ASSERT_EQ(first.Acquire("unused"), CInstanceGuard::Outcome::First);
        ExpectListensOnAPrivateSocket(first);

        EXPECT_EQ(StartAgain("token-from-the-launcher"), CInstanceGuard::Outcome::Shown);
        EXPECT_EQ(StartAgain(""), CInstanceGuard::Outcome::Shown);
        EXPECT_EQ(m_tokens, (std::vector<QByteArray>{"token-from-the-launcher", ""}));
    }
    // The first has ended: its socket went with it and the next start is the first.
    const QString socketPath = m_dir.Path() + "/" + InstanceKey(m_dir.DataFile()) + ".socket";
    EXPECT_FALSE(QFile::exists(socketPath));
    CInstanceGuard next(m_dir.Path(), m_dir.DataFile());
    EXPECT_EQ(next.Acquire(""), CInstanceGuard::Outcome::First);
}

TEST_F(InstanceGuardTest, AKilledRunsSocketFileIsReplaced)
{
    CInstanceGuard first(m_dir.Path(), m_dir.DataFile());
    Record(first);
    // What a killed run leaves: the socket's file, with nobody listening on it.
    const sockaddr_un address = Address(first.SocketPath());
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    ASSERT_TRUE(QFile::exists(first.SocketPath()));

    ASSERT_EQ(first.Acquire(""), CInstanceGuard::Outcome::First);
    EXPECT_TRUE(first.Listens());
    EXPECT_EQ(StartAgain("after-the-crash"), CInstanceGuard::Outcome::Shown);
    EXPECT_EQ(m_tokens, std::vector<QByteArray>{"after-the-crash"});
}

TEST_F(InstanceGuardTest, ARequestFromAnotherUserIsIgnored)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to connect as another user";
    }
    CInstanceGuard first(m_dir.Path(), m_dir.DataFile());
    Record(first);
    ASSERT_EQ(first.Acquire(""), CInstanceGuard::Outcome::First);
    // Opened up as a careless setup might, so only the peer check stands in the way.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.Path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first.SocketPath()).constData(), 0666), 0);
    const sockaddr_un address = Address(first.SocketPath());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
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
        const char request[] = "show stranger\n";
        ::send(fd, request, sizeof(request) - 1, MSG_NOSIGNAL);
        char answer[16];
        ::_exit(::recv(fd, answer, sizeof(answer), 0) <= 0 ? 0 : 1);
    }
    int status = 0;
    const QDeadlineTimer deadline(10000);
    while (::waitpid(child, &status, WNOHANG) == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(m_tokens.empty());
    // The owner's own start is still answered.
    EXPECT_EQ(StartAgain("mine"), CInstanceGuard::Outcome::Shown);
    EXPECT_EQ(m_tokens, std::vector<QByteArray>{"mine"});
}

TEST_F(InstanceGuardTest, TheAnswerWaitsForTheWindowAndSaysWhetherItWasShown)
{
    CInstanceGuard first(m_dir.Path(), m_dir.DataFile());
    ASSERT_EQ(first.Acquire(""), CInstanceGuard::Outcome::First);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        // The window takes a while to come up, then answers.
        const QMetaObject::Connection answering =
            QObject::connect(&first, &CInstanceGuard::showRequested, [&first, shown] {
                QTimer::singleShot(400, &first, [&first, shown] { first.AnswerShowRequests(shown); });
            });
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(StartAgain("t"),
                  shown ? CInstanceGuard::Outcome::Shown : CInstanceGuard::Outcome::NotShown);
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(400))
            << "answered before the window had answered";
        QObject::disconnect(answering);
    }
    // A window that never answers leaves the later start to give up, in its own time.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(StartAgain("t"), CInstanceGuard::Outcome::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - before,
              std::chrono::milliseconds(CInstanceGuard::ANSWER_WAIT_MS + 500));
    // Its connection does not stay open for good.
    const QDeadlineTimer closing(CInstanceGuard::ANSWER_WAIT_MS + 500);
    while (first.OpenConnections() > 0 && !closing.hasExpired()) {
        RunEvents(10);
    }
    EXPECT_EQ(first.OpenConnections(), 0);
}

TEST_F(InstanceGuardTest, IdleAndSurplusConnectionsAreClosedAndRequestsStillAnswered)
{
    CInstanceGuard first(m_dir.Path(), m_dir.DataFile());
    Record(first);
    ASSERT_EQ(first.Acquire(""), CInstanceGuard::Outcome::First);
    const sockaddr_un address = Address(first.SocketPath());
    // Connections that never send a request, three times as many as are taken.
    std::vector<int> idle;
    for (int i = 0; i < 3 * CInstanceGuard::MAX_CONNECTIONS; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        idle.push_back(fd);
    }
    const auto closedByTheWindow = [&idle] {
        int closed = 0;
        for (const int fd : idle) {
            char byte = 0;
            closed += ::recv(fd, &byte, 1, MSG_PEEK) == 0 ? 1 : 0;
        }
        return closed;
    };
    RunEvents(200);
    EXPECT_EQ(first.OpenConnections(), CInstanceGuard::MAX_CONNECTIONS);
    EXPECT_EQ(closedByTheWindow(), 2 * CInstanceGuard::MAX_CONNECTIONS) << "the surplus is closed at once";

    // A start meanwhile gets through once the idle ones have had their second.
    EXPECT_EQ(StartAgain("after-the-idle-ones"), CInstanceGuard::Outcome::Shown);
    EXPECT_EQ(m_tokens, std::vector<QByteArray>{"after-the-idle-ones"});
    EXPECT_EQ(closedByTheWindow(), 3 * CInstanceGuard::MAX_CONNECTIONS);
    RunEvents(100);
    EXPECT_EQ(first.OpenConnections(), 0);
    for (const int fd : idle) {
        ::close(fd);
    }
}

TEST_F(InstanceGuardTest, ALockDirectoryTooLongForASocketNameStillTakesRequests)
{
    // Deeper than the 108 bytes a socket's name may take.
    std::string deep = m_dir.Path().toStdString();
    while (deep.size() < 200) {
        deep += "/a-directory-with-a-long-name";
        ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    }
    const QString directory = QString::fromStdString(deep);
    CInstanceGuard first(directory, m_dir.DataFile());
    Record(first);
    ASSERT_EQ(first.Acquire(""), CInstanceGuard::Outcome::First);
    ExpectListensOnAPrivateSocket(first);

    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(StartAgainIn(directory, "deep"), CInstanceGuard::Outcome::Shown);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1000));
    EXPECT_EQ(m_tokens, std::vector<QByteArray>{"deep"});
}

TEST(InstanceKey, EveryNameOfOneFileGivesOneKeyAndOtherFilesOthers)
{
    TempDir dir;
    fs::create_directory(dir.File("real"));
    const std::string file = dir.File("real/Voltrace.dat");
    WriteFileText(file, "x");
    ASSERT_EQ(::symlink(file.c_str(), dir.File("link.dat").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("linkdir").c_str()), 0);

    const QString key = InstanceKey(file);
    EXPECT_EQ(key.size(), 32);
    EXPECT_TRUE(std::all_of(key.begin(), key.end(),
                            [](QChar c) { return QStringLiteral("0123456789abcdef").contains(c); }));
    EXPECT_EQ(InstanceKey(dir.File("link.dat")), key);
    EXPECT_EQ(InstanceKey(dir.File("linkdir/Voltrace.dat")), key);
    EXPECT_EQ(InstanceKey(dir.File("real/../real/./Voltrace.dat")), key);

    const fs::path saved = fs::current_path();
    fs::current_path(dir.File("real"));
    EXPECT_EQ(InstanceKey("Voltrace.dat"), key) << "a relative name";
    fs::current_path(saved);

    // A file not there yet has its key, the same before and after it is made.
    const std::string missing = dir.File("linkdir/Other.dat");
    const QString missingKey = InstanceKey(missing);
    EXPECT_NE(missingKey, key);
    WriteFileText(dir.File("real/Other.dat"), "y");
    EXPECT_EQ(InstanceKey(missing), missingKey);
}

}  // namespace

}  // namespace voltrace
