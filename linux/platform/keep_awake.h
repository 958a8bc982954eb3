// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

class QDBusServiceWatcher;

namespace voltrace {

// Keeps the machine from suspending on idle while requests keep coming. The first
// request takes an inhibitor from the first service that grants one: the desktop
// portal, then GNOME's session manager (GNOME's power manager honours only its own
// inhibitors), then logind, whose inhibitor is a file descriptor held open. Later
// requests keep it; it is released RELEASE_DELAY_MS after the last one and when the
// object goes. Calls are asynchronous and one round of them runs at a time. When no
// service grants one the requests have no effect: that is reported, and the services
// are asked again at the first request once the retry interval has passed.
class CKeepAwake : public QObject, public IKeepAwake {
    Q_OBJECT
public:
    static constexpr int RELEASE_DELAY_MS = 2000;
    static constexpr int RETRY_INTERVAL_MS = 60 * 1000;

    enum class Hold { None, Portal, GnomeSession, Logind };

    CKeepAwake(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
               int retryIntervalMs = RETRY_INTERVAL_MS, QObject* parent = nullptr);
    CKeepAwake();  // the user's session bus and the system bus
    ~CKeepAwake() override;

    void RequestKeepAwake() override;

    // The inhibitor held at the moment.
    Hold CurrentHold() const { return m_hold; }
    // False from a round in which no service granted an inhibitor until one grants one.
    bool Available() const { return m_available; }

signals:
    void availabilityChanged(bool available);

private:
    void SetAvailable(bool available);
    void Attempt(Hold service);
    void OnAttemptFailed(Hold service);
    void Release();
    void OnServiceGone(const QString& service);

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QTimer m_releaseTimer;
    int m_retryIntervalMs;
    QDeadlineTimer m_nextRound;  // after a round that found no service: when the next may start
    // An inhibitor ends with the service that granted it; the next request takes a new one.
    QDBusServiceWatcher* m_sessionWatcher = nullptr;
    QDBusServiceWatcher* m_systemWatcher = nullptr;
    bool m_wanted = false;      // a request came within the release delay
    bool m_attempting = false;  // an Inhibit call is on its way
    Hold m_hold = Hold::None;
    bool m_available = true;
    QDBusObjectPath m_portalRequest;
    uint m_gnomeCookie = 0;
    QDBusUnixFileDescriptor m_logindInhibitor;
};

}  // namespace voltrace
