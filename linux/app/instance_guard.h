// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QDeadlineTimer;
class QSocketNotifier;

namespace voltrace {

// The lock's and the show socket's name for a data file: a hash of its canonical path,
// so every name of one file (a link, a relative path) gives the same key.
QString InstanceKey(const std::string& dataPath);

// One window per data file. The first start takes a lock in the lock directory and
// listens there for show requests; a later start on the same data file asks the first
// to show its window instead of opening a second one.
//
// The show socket is a plain local stream socket watched by a socket notifier, so the
// program needs no network module (and none of the Kerberos and proxy libraries it
// brings along) for one line each way. A request is answered once the window has
// answered it (AnswerShowRequests), so that the later start's word is true.
class CInstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,     // this process holds the lock and takes show requests
        Shown,     // another process holds it and has shown its window
        NotShown,  // another process holds it and could not show its window
        NoAnswer,  // another process holds it and did not answer
        NoLock,    // no lock could be taken (no lock directory, say): run unguarded
    };

    // At most this many show connections are open at a time; more are closed at once.
    static constexpr int MAX_CONNECTIONS = 8;
    // A connection that has not sent its whole request by then is closed.
    static constexpr int REQUEST_WAIT_MS = 1000;
    // How long a later start waits for the window's answer.
    static constexpr int ANSWER_WAIT_MS = 3000;

    // lockDirectory from PrepareLockDirectory; "" gives NoLock.
    CInstanceGuard(QString lockDirectory, const std::string& dataPath, QObject* parent = nullptr);
    ~CInstanceGuard() override;

    // Takes the lock, taking over a stale one whose process has gone; when another
    // process holds it, sends it the show request with activationToken (the starting
    // desktop's XDG_ACTIVATION_TOKEN, possibly empty).
    Outcome Acquire(const QByteArray& activationToken);

    bool HoldsLock() const { return m_lock && m_lock->isLocked(); }
    bool Listens() const { return m_listenFd >= 0; }
    QString LockPath() const { return m_lockPath; }
    QString SocketPath() const { return m_socketPath; }
    // The show connections open now.
    int OpenConnections() const { return static_cast<int>(m_connections.size()); }

public slots:
    // The window has dealt with the show requests received so far: each is answered
    // with whether the window is shown now, and its connection closed.
    void AnswerShowRequests(bool shown);

signals:
    // A later start asked for the window; token is its activation token or empty.
    void showRequested(const QByteArray& activationToken);

private:
    class CConnection;

    bool AskRunningInstance(const QByteArray& activationToken, const QDeadlineTimer& deadline,
                            Outcome& outcome) const;
    void Listen();
    void OnNewConnection();
    void OnReadable(CConnection& connection);
    void Close(CConnection& connection);

    QString m_directory;
    QString m_socketName;
    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr;
    std::vector<CConnection*> m_connections;  // open now, owned as children
};

}  // namespace voltrace
