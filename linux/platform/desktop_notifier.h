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
    // How pressing a notification is, as the notification service's urgency hint says.
    enum class Urgency { Normal = 1, Critical = 2 };

    explicit CDesktopNotifier(QObject* parent = nullptr);

    void Send(const QString& summary, const QString& body, Urgency urgency = Urgency::Normal);

    // Waits at most timeoutMs for notifications still on their way, so that they are not
    // lost with the process.
    void Flush(int timeoutMs);

signals:
    // A notification was not shown: no session bus, or no notification service took it;
    // why is the bus's error text.
    void notShown(const QString& why);

private:
    int m_pending = 0;
};

}  // namespace voltrace
