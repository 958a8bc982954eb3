// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace voltrace {

// A private CUPS server with one cups-pdf queue that writes its PDF files into a
// temporary directory. Everything it starts or writes is ended and removed again.
class CLocalCupsQueue {
public:
    CLocalCupsQueue();
    ~CLocalCupsQueue();

    CLocalCupsQueue(const CLocalCupsQueue&) = delete;
    CLocalCupsQueue& operator=(const CLocalCupsQueue&) = delete;

    // Starts the server and adds the queue; false with the reason when it cannot.
    bool Start(QString* whyNot);

    QString SocketPath() const;  // for CUPS_SERVER
    QString QueueName() const { return m_queue; }
    QString OutputDirectory() const;
    // Waits for the first PDF file the queue produced; empty after timeoutMs.
    QString WaitForOutput(int timeoutMs) const;
    QString ErrorLog() const;

private:
    bool WriteFile(const QString& path, const QByteArray& text) const;

    QTemporaryDir m_dir;
    QString m_queue;
    QString m_instanceConfig;  // cups-pdf reads its per-queue settings from the system config dir
    QProcess m_cupsd;
};

}  // namespace voltrace
