// SPDX-License-Identifier: MIT
#include "linux/app/shutdown_watch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace voltrace {

namespace {

// Subscribes to logind's shutdown signal and then asks, without blocking, for a delay lock. The
// signal goes straight to the onShutdown callback, while the lock arrives later as a file
// descriptor kept in m_delay. The two are independent, so the callback works even if the lock is
// refused or still pending.
const QString LOGIND_SERVICE = QStringLiteral("org.freedesktop.login1");
const QString LOGIND_PATH = QStringLiteral("/org/freedesktop/login1");
const QString LOGIND_MANAGER = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int INHIBIT_TIMEOUT_MS = 5000;

}  // namespace

CShutdownWatch::CShutdownWatch(const QDBusConnection& systemBus, std::function<void()> onShutdown,
                               QObject* parent)
    : QObject(parent), m_onShutdown(std::move(onShutdown))
{
    // Without a system bus the object stays idle: HoldsDelay() is false and the callback is not
    // called.
    if (!systemBus.isConnected()) {
        return;
    }
    QDBusConnection bus(systemBus);
    bus.connect(LOGIND_SERVICE, LOGIND_PATH, LOGIND_MANAGER, QStringLiteral("PrepareForShutdown"), this,
                SLOT(OnPrepareForShutdown(bool)));
    QDBusMessage call = QDBusMessage::createMethodCall(LOGIND_SERVICE, LOGIND_PATH, LOGIND_MANAGER,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown") << QStringLiteral("Voltrace")
         << QStringLiteral("Saving the recorded battery profiles") << QStringLiteral("delay");
    // Only a logind that runs already answers: none is started for this.
    call.setAutoStartService(false);
    // The watcher is a child of this object, which is also the lambda's context, so a reply
    // arriving after destruction touches nothing.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, INHIBIT_TIMEOUT_MS), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isValid()) {
            m_delay = reply.value();
        }
        finished->deleteLater();
    });
}

void CShutdownWatch::OnPrepareForShutdown(bool starting)
{
    // logind sends the same signal with false when the shutdown is over or cancelled; that needs
    // no save.
    if (starting && m_onShutdown) {
        m_onShutdown();
    }
}

}  // namespace voltrace
