// SPDX-License-Identifier: MIT
#include "linux/shell/instance_guard.h"

#include "linux/cli/data_location.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace voltrace {

namespace {

// The request a later start sends, followed by its activation token and a newline;
// the running window answers with SHOWN_REPLY once it has shown itself.
constexpr char SHOW_REQUEST[] = "show ";
constexpr char SHOWN_REPLY[] = "shown\n";
constexpr int ANSWER_WAIT_MS = 3000;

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
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CInstanceGuard::OnNewConnection);
}

CInstanceGuard::~CInstanceGuard()
{
    m_server.close();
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
    // A socket left by a killed run would keep listen() from working.
    QLocalServer::removeServer(m_socketPath);
    m_server.listen(m_socketPath);
    return Outcome::FIRST;
}

bool CInstanceGuard::AskRunningInstance(const QByteArray& activationToken)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(500)) {
        return false;
    }
    socket.write(QByteArray(SHOW_REQUEST) + activationToken + "\n");
    if (!socket.waitForBytesWritten(500)) {
        return false;
    }
    const QDeadlineTimer deadline(ANSWER_WAIT_MS);
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return socket.readLine() == SHOWN_REPLY;
}

void CInstanceGuard::OnNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 4096) {
                    socket->abort();  // not a request of ours
                }
                return;
            }
            const QByteArray line = socket->readLine().trimmed();
            if (line.startsWith(QByteArray(SHOW_REQUEST).trimmed())) {
                emit showRequested(line.mid(sizeof(SHOW_REQUEST) - 1).trimmed());
                socket->write(SHOWN_REPLY);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

}  // namespace voltrace
