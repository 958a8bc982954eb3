// SPDX-License-Identifier: MIT
#include "linux/shell/save_warning.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QVariantMap>

#include <cstdio>

namespace voltrace {

// Puts each failed save on stderr and the first one in a desktop notification too. Report drops
// successes and counts failures; Notify sends its D-Bus call without waiting and counts it as
// pending until it finishes. Flush runs the event loop, where that finish is handled, until
// nothing is pending or time is up.
CSaveWarning::CSaveWarning(std::string dataPath, QObject* parent)
    : QObject(parent), m_dataPath(std::move(dataPath))
{
}

void CSaveWarning::Report(SaveResult result)
{
    if (result == SaveResult::SAVED) {
        return;
    }
    const std::string why = result == SaveResult::NOT_A_FILE
                                ? " is not a regular file; it is left alone and the profiles are not saved"
                                : " cannot be written; the profiles are kept in memory only";
    std::fprintf(stderr, "voltrace: %s%s\n", m_dataPath.c_str(), why.c_str());
    std::fflush(stderr);
    // The old count is compared, so failures 2, 3 and on reach stderr alone, even after a save
    // that worked.
    if (m_failures++ == 0) {
        Notify(QString::fromStdString(m_dataPath + why + "."));
    }
}

void CSaveWarning::Notify(const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    // Only a service that runs already shows it: none is started for this.
    call.setAutoStartService(false);
    // The D-Bus types must match the method's signature: 0u replaces no earlier notification,
    // urgency is a byte, and -1 leaves the display time to the service.
    call << QString("Voltrace") << 0u << QString("voltrace") << QString("Voltrace cannot save its profiles")
         << body << QStringList() << QVariantMap{{"urgency", QVariant::fromValue<uchar>(1)}} << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    ++m_pendingNotifications;
    // An error reply finishes the call too, so a missing service also lowers the count.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        --m_pendingNotifications;
        watcher->deleteLater();
    });
}

void CSaveWarning::Flush(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_pendingNotifications > 0 && !deadline.hasExpired()) {
        QEventLoop loop;
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

}  // namespace voltrace
