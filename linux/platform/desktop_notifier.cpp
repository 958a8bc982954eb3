// SPDX-License-Identifier: MIT
#include "linux/platform/desktop_notifier.h"

#include "linux/platform/application_id.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QStringList>
#include <QVariantMap>

namespace voltrace {

namespace {

// Puts each notification on the session bus as an asynchronous call and keeps count of those
// unanswered. Send raises the count, the watcher's finished handler lowers it, and Flush runs the
// event loop until it reaches zero or time is up. Failures come out through notShown, at once when
// there is no bus, otherwise when the error reply arrives.
const QString NOTIFICATIONS_SERVICE = QStringLiteral("org.freedesktop.Notifications");
const QString NOTIFICATIONS_PATH = QStringLiteral("/org/freedesktop/Notifications");
// The service lets a notification of this timeout stay for its own default time.
constexpr int SERVICE_DEFAULT_TIMEOUT = -1;

}  // namespace

CDesktopNotifier::CDesktopNotifier(QObject* parent) : QObject(parent) {}

void CDesktopNotifier::Send(const QString& summary, const QString& body, Urgency urgency)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Emitted from within Send, so a listener has to be connected before the first call.
        emit notShown(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(NOTIFICATIONS_SERVICE, NOTIFICATIONS_PATH,
                                                       NOTIFICATIONS_SERVICE, QStringLiteral("Notify"));
    // Only a service that runs already shows it: none is started for this.
    call.setAutoStartService(false);
    const QString appId = QString::fromLatin1(APP_ID);
    // D-Bus arguments are typed and the urgency hint is a byte, hence the cast: Critical travels
    // as the byte 2.
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(urgency))},
                            {QStringLiteral("desktop-entry"), appId}};
    call << QStringLiteral("Voltrace") << 0u << appId << summary << body << QStringList() << hints
         << SERVICE_DEFAULT_TIMEOUT;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    ++m_pending;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        --m_pending;
        if (watcher->isError()) {
            emit notShown(watcher->error().message());
        }
        watcher->deleteLater();
    });
}

void CDesktopNotifier::Flush(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The count falls only when the event loop delivers a reply, so merely sleeping here would not
    // do. A timeoutMs of 0 skips the loop.
    while (m_pending > 0 && !deadline.hasExpired()) {
        QEventLoop loop;
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

}  // namespace voltrace
