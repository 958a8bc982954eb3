// SPDX-License-Identifier: MIT
#include "linux/shell/instance_guard.h"

#include "linux/cli/data_location.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace voltrace {

namespace {

// The request a later start sends, followed by its activation token and a newline;
// the running window answers with SHOWN_REPLY once it has shown itself.
constexpr char SHOW_REQUEST[] = "show ";
constexpr char SHOWN_REPLY[] = "shown\n";
constexpr int ANSWER_WAIT_MS = 3000;
constexpr int CONNECT_WAIT_MS = 500;
// Longer than any request of ours: a peer that sends more without a newline is dropped.
constexpr qsizetype LONGEST_LINE = 4096;

bool SocketAddress(const QString& path, sockaddr_un& address, socklen_t& length)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || static_cast<std::size_t>(native.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + native.size() + 1);
    return true;
}

// Waits until fd is ready for events; false when the deadline passed first.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = ::poll(&entry, 1, static_cast<int>(deadline.remainingTime()));
        if (result > 0) {
            return true;
        }
        if (result == 0 || errno != EINTR) {
            return false;
        }
    }
}

// The show request on a connected non-blocking socket, then its answer line.
bool Exchange(int fd, const QByteArray& request)
{
    const QDeadlineTimer writeDeadline(CONNECT_WAIT_MS);
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t count = ::send(fd, request.constData() + sent,
                                     static_cast<std::size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (count >= 0) {
            sent += count;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLOUT, writeDeadline)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    QByteArray answer;
    while (!answer.contains('\n')) {
        char chunk[64];
        const ssize_t count = ::recv(fd, chunk, sizeof(chunk), 0);
        if (count > 0) {
            answer.append(chunk, count);
            if (answer.size() > LONGEST_LINE) {
                return false;
            }
        } else if (count == 0) {
            return false;  // closed without an answer
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLIN, deadline)) {
                return false;
            }
        } else if (errno != EINTR) {
            return false;
        }
    }
    return answer.left(answer.indexOf('\n') + 1) == SHOWN_REPLY;
}

// One accepted connection, read as its bytes arrive until its request line is whole.
class CShowConnection : public QObject {
public:
    CShowConnection(int fd, QObject* parent)
        : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read)
    {
    }
    ~CShowConnection() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

    int Fd() const { return m_fd; }
    QSocketNotifier& Notifier() { return m_notifier; }
    QByteArray& Buffer() { return m_buffer; }

    // Ends the connection once the notifier's signal has returned.
    void Finish()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

private:
    int m_fd;
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
};

// Reads what the peer has sent so far; true once the buffer holds a whole line or the
// peer is done (closed, failed, or sent too much).
bool ReadAvailable(CShowConnection& connection)
{
    QByteArray& buffer = connection.Buffer();
    for (;;) {
        char chunk[512];
        const ssize_t count = ::recv(connection.Fd(), chunk, sizeof(chunk), 0);
        if (count > 0) {
            buffer.append(chunk, count);
            if (buffer.contains('\n') || buffer.size() > LONGEST_LINE) {
                return true;
            }
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            return count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
}

}  // namespace

QString InstanceKey(const std::string& dataPath)
{
    const QByteArray canonical = QByteArray::fromStdString(CanonicalDataPath(dataPath));
    // 128 bits of the hash are plenty to keep two data files apart, and keep the
    // socket's path well inside the 108 bytes a local socket name may take.
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex().left(32));
}

CInstanceGuard::CInstanceGuard(QString lockDirectory, const std::string& dataPath, QObject* parent)
    : QObject(parent)
{
    if (!lockDirectory.isEmpty()) {
        const QString key = InstanceKey(dataPath);
        m_lockPath = lockDirectory + "/" + key + ".lock";
        m_socketPath = lockDirectory + "/" + key + ".socket";
    }
}

CInstanceGuard::~CInstanceGuard()
{
    if (m_listenFd >= 0) {
        delete m_listenNotifier;
        ::close(m_listenFd);
        // Removed while the lock is still held, so it is never a later holder's socket.
        QFile::remove(m_socketPath);
    }
}

CInstanceGuard::Outcome CInstanceGuard::Acquire(const QByteArray& activationToken)
{
    if (m_lockPath.isEmpty()) {
        return Outcome::NO_LOCK;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Stale only when its process has gone: a window runs for days.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            return Outcome::NO_LOCK;
        }
        if (AskRunningInstance(activationToken)) {
            return Outcome::SHOWN;
        }
        // The holder may be starting and not listen yet, or may just have ended.
        if (deadline.hasExpired()) {
            return Outcome::NO_ANSWER;
        }
        QThread::msleep(100);
    }
    Listen();
    return Outcome::FIRST;
}

void CInstanceGuard::Listen()
{
    sockaddr_un address{};
    socklen_t length = 0;
    if (!SocketAddress(m_socketPath, address, length)) {
        return;
    }
    // A socket left by a killed run would keep bind() from working; only the lock's
    // holder gets here, so it is nobody's live socket.
    ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return;
    }
    // The lock directory is private already; the socket is too, should it ever move.
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return;
    }
    m_listenFd = fd;
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &CInstanceGuard::OnNewConnection);
}

bool CInstanceGuard::AskRunningInstance(const QByteArray& activationToken) const
{
    sockaddr_un address{};
    socklen_t length = 0;
    if (!SocketAddress(m_socketPath, address, length)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
        int error = 0;
        socklen_t size = sizeof(error);
        connected = WaitFor(fd, POLLOUT, QDeadlineTimer(CONNECT_WAIT_MS)) &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Not connected (no socket yet, a stale one, a full backlog): the caller asks again.
    const bool shown = connected && Exchange(fd, QByteArray(SHOW_REQUEST) + activationToken + "\n");
    ::close(fd);
    return shown;
}

void CInstanceGuard::OnNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // none left
        }
        // Only this user's own starts may bring the window up.
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        auto* connection = new CShowConnection(fd, this);
        connect(&connection->Notifier(), &QSocketNotifier::activated, connection, [this, connection] {
            if (!ReadAvailable(*connection)) {
                return;  // the rest of the line is still to come
            }
            const QByteArray& buffer = connection->Buffer();
            const qsizetype end = buffer.indexOf('\n');
            if (end >= 0) {
                OnRequest(buffer.left(end).trimmed(), connection->Fd());
            }
            connection->Finish();
        });
    }
}

void CInstanceGuard::OnRequest(const QByteArray& line, int fd)
{
    if (!line.startsWith(QByteArray(SHOW_REQUEST).trimmed())) {
        return;  // not a request of ours
    }
    emit showRequested(line.mid(sizeof(SHOW_REQUEST) - 1).trimmed());
    // Six bytes into a fresh socket's empty buffer: the send does not block or split.
    ::send(fd, SHOWN_REPLY, sizeof(SHOWN_REPLY) - 1, MSG_NOSIGNAL);
}

}  // namespace voltrace
