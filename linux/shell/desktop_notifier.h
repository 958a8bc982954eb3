// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

namespace voltrace {

// Sends desktop notifications in the program's name through the session's notification
// service: the application ID as their icon and desktop entry, so that the desktop shows
// the program's own icon and groups them under it. Calls are asynchronous; where no
// notification service runs nothing is shown and none is started for it.
class CDesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit CDesktopNotifier(QObject* parent = nullptr);

    void Send(const QString& summary, const QString& body);
    // Waits at most timeoutMs for notifications still on their way, so that they are not
    // lost with the process.
    void Flush(int timeoutMs);

private:
    int m_pending = 0;
};

}  // namespace voltrace
