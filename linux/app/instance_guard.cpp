// SPDX-License-Identifier: MIT
#include "linux/app/instance_guard.h"

#include "linux/platform/data_location.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include <fcntl.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace voltrace {

namespace {

// The request a later start sends, followed by its activation token and a newline;
// the running window answers with one of the replies once it has dealt with it.
constexpr char SHOW_REQUEST[] = "show ";
constexpr char SHOWN_REPLY[] = "shown\n";
constexpr char NOT_SHOWN_REPLY[] = "not-shown\n";
constexpr int CONNECT_WAIT_MS = 500;
// Longer than any request of ours: a peer that sends more without a newline is dropped.
constexpr qsizetype LONGEST_LINE = 4096;

// A local socket's address for a name in a directory. Where the whole path is too long
// for a socket address, the directory is reached through a descriptor of it that stays
// open while the address is in use (/proc/self/fd/N/name).
class CSocketAddress {
public:
    CSocketAddress(const QString& directory, const QString& name)
    {
        if (Set(QFile::encodeName(directory + "/" + name))) {
            return;
        }
        m_directoryFd = ::open(QFile::encodeName(directory).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_directoryFd >= 0) {
            Set("/proc/self/fd/" + QByteArray::number(m_directoryFd) + "/" + QFile::encodeName(name));
        }
    }
    ~CSocketAddress()
    {
        if (m_directoryFd >= 0) {
            ::close(m_directoryFd);
        }
    }
    CSocketAddress(const CSocketAddress&) = delete;
    CSocketAddress& operator=(const CSocketAddress&) = delete;

    bool Valid() const { return m_length > 0; }
    const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t Length() const { return m_length; }

private:
    bool Set(const QByteArray& path)
    {
        if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(m_address.sun_path)) {
            return false;
        }
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        m_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
        return true;
    }

    sockaddr_un m_address{};
    socklen_t m_length = 0;
    int m_directoryFd = -1;
};

// Whether the process at the other end of a connected local socket is this user's.
bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
           peer.uid == ::geteuid();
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

// The show request on a connected non-blocking socket, then its answer line; "" when
// none came before the deadline.
QByteArray Exchange(int fd, const QByteArray& request, const QDeadlineTimer& deadline)
{
    const QDeadlineTimer writeDeadline(std::min<qint64>(CONNECT_WAIT_MS, deadline.remainingTime()));
    qsizetype sent = 0;
    while (sent < request.size()) {
        const ssize_t count = ::send(fd, request.constData() + sent,
                                     static_cast<std::size_t>(request.size() - sent), MSG_NOSIGNAL);
        if (count >= 0) {
            sent += count;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLOUT, writeDeadline)) {
                return {};
            }
        } else if (errno != EINTR) {
            return {};
        }
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        char chunk[64];
        const ssize_t count = ::recv(fd, chunk, sizeof(chunk), 0);
        if (count > 0) {
            answer.append(chunk, count);
            if (answer.size() > LONGEST_LINE) {
                return {};
            }
        } else if (count == 0) {
            return {};  // closed without an answer
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(fd, POLLIN, deadline)) {
                return {};
            }
        } else if (errno != EINTR) {
            return {};
        }
    }
    return answer.left(answer.indexOf('\n') + 1);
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

// One accepted connection: read as its bytes arrive until its request line is whole,
// then held until the window answers. Closed when its time is up either way.
class CInstanceGuard::CConnection : public QObject {
public:
    CConnection(int fd, CInstanceGuard& guard)
        : QObject(&guard), m_fd(fd), m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this, &guard] { guard.OnReadable(*this); });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this, &guard] { guard.Close(*this); });
        m_deadline.start(REQUEST_WAIT_MS);
    }
    ~CConnection() override
    {
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

    int Fd() const { return m_fd; }
    QByteArray& Buffer() { return m_buffer; }
    bool AwaitsAnswer() const { return m_awaitsAnswer; }
    bool Closed() const { return m_closed; }

    // The request is whole: nothing more is read, and the window has until the later
    // start stops waiting to answer it.
    void AwaitAnswer()
    {
        m_notifier.setEnabled(false);
        m_awaitsAnswer = true;
        m_deadline.start(ANSWER_WAIT_MS);
    }

    // Ends the connection once the signal being handled has returned.
    void Finish()
    {
        m_closed = true;
        m_awaitsAnswer = false;
        m_notifier.setEnabled(false);
        m_deadline.stop();
        deleteLater();
    }

private:
    int m_fd;
    QSocketNotifier m_notifier;
    QTimer m_deadline;
    QByteArray m_buffer;
    bool m_awaitsAnswer = false;
    bool m_closed = false;
};

namespace {

// Reads what the peer has sent so far; true once the buffer holds a whole line or the
// peer is done (closed, failed, or sent too much).
bool ReadAvailable(int fd, QByteArray& buffer)
{
    for (;;) {
        char chunk[512];
        const ssize_t count = ::recv(fd, chunk, sizeof(chunk), 0);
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

CInstanceGuard::CInstanceGuard(QString lockDirectory, const std::string& dataPath, QObject* parent)
    : QObject(parent), m_directory(std::move(lockDirectory))
{
    if (!m_directory.isEmpty()) {
        const QString key = InstanceKey(dataPath);
        m_socketName = key + ".socket";
        m_lockPath = m_directory + "/" + key + ".lock";
        m_socketPath = m_directory + "/" + m_socketName;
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
        return Outcome::NoLock;
    }
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Stale only when its process has gone: a window runs for days.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    while (!m_lock->tryLock(0)) {
        if (m_lock->error() != QLockFile::LockFailedError) {
            return Outcome::NoLock;
        }
        Outcome outcome = Outcome::NoAnswer;
        if (AskRunningInstance(activationToken, deadline, outcome)) {
            return outcome;
        }
        // The holder may be starting and not listen yet, may just have ended, or may have
        // all the connections it takes open.
        if (deadline.hasExpired()) {
            return Outcome::NoAnswer;
        }
        QThread::msleep(100);
    }
    Listen();
    return Outcome::First;
}

void CInstanceGuard::Listen()
{
    const CSocketAddress address(m_directory, m_socketName);
    if (!address.Valid()) {
        return;
    }
    const QByteArray path = QFile::encodeName(m_socketPath);
    // A socket left by a killed run would keep bind() from working; only the lock's
    // holder gets here, so it is nobody's live socket.
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    if (::bind(fd, address.Address(), address.Length()) != 0) {
        ::close(fd);
        return;
    }
    // The lock directory is private already; the socket is too, should it ever move.
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return;
    }
    m_listenFd = fd;
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &CInstanceGuard::OnNewConnection);
}

bool CInstanceGuard::AskRunningInstance(const QByteArray& activationToken, const QDeadlineTimer& deadline,
                                        Outcome& outcome) const
{
    const CSocketAddress address(m_directory, m_socketName);
    if (!address.Valid()) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    bool connected = ::connect(fd, address.Address(), address.Length()) == 0;
    if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
        int error = 0;
        socklen_t size = sizeof(error);
        connected = WaitFor(fd, POLLOUT, QDeadlineTimer(CONNECT_WAIT_MS)) &&
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    // Not connected (no socket yet, a stale one, a full backlog), or not to a window of
    // this user's: the caller asks again.
    QByteArray answer;
    if (connected && PeerIsThisUser(fd)) {
        answer = Exchange(fd, QByteArray(SHOW_REQUEST) + activationToken + "\n", deadline);
    }
    ::close(fd);
    if (answer == SHOWN_REPLY || answer == NOT_SHOWN_REPLY) {
        outcome = answer == SHOWN_REPLY ? Outcome::Shown : Outcome::NotShown;
        return true;
    }
    return false;
}

void CInstanceGuard::OnNewConnection()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting connection stays, and the notifier would fire at once again:
                // the socket is left alone for a while.
                m_listenNotifier->setEnabled(false);
                QTimer::singleShot(REQUEST_WAIT_MS, m_listenNotifier,
                                   [notifier = m_listenNotifier] { notifier->setEnabled(true); });
            }
            return;  // none left
        }
        // Only this user's own starts may bring the window up, and only a few at a time.
        if (OpenConnections() >= MAX_CONNECTIONS || !PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        m_connections.push_back(new CConnection(fd, *this));
    }
}

void CInstanceGuard::OnReadable(CConnection& connection)
{
    QByteArray& buffer = connection.Buffer();
    if (!ReadAvailable(connection.Fd(), buffer)) {
        return;  // the rest of the line is still to come
    }
    const qsizetype end = buffer.indexOf('\n');
    const QByteArray line = end >= 0 ? buffer.left(end).trimmed() : QByteArray();
    if (!line.startsWith(QByteArray(SHOW_REQUEST).trimmed())) {
        Close(connection);  // not a request of ours
        return;
    }
    connection.AwaitAnswer();
    emit showRequested(line.mid(sizeof(SHOW_REQUEST) - 1).trimmed());
}

void CInstanceGuard::AnswerShowRequests(bool shown)
{
    const QByteArray reply = shown ? QByteArray(SHOWN_REPLY) : QByteArray(NOT_SHOWN_REPLY);
    // A copy: each close takes its connection off the list.
    const std::vector<CConnection*> connections = m_connections;
    for (CConnection* connection : connections) {
        if (connection->AwaitsAnswer()) {
            // A few bytes into a socket nothing else was written to: the send does not
            // block or split.
            ::send(connection->Fd(), reply.constData(), static_cast<std::size_t>(reply.size()), MSG_NOSIGNAL);
            Close(*connection);
        }
    }
}

void CInstanceGuard::Close(CConnection& connection)
{
    if (connection.Closed()) {
        return;
    }
    connection.Finish();
    m_connections.erase(std::find(m_connections.begin(), m_connections.end(), &connection));
}

}  // namespace voltrace
