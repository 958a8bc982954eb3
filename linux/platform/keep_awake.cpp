// SPDX-License-Identifier: MIT
#include "linux/platform/keep_awake.h"

#include "linux/platform/log_categories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace voltrace {

namespace {

// Holds one sleep inhibitor over D-Bus and drops it again when requests stop. RequestKeepAwake
// starts a round: Attempt sends an asynchronous Inhibit call, and its reply either records the
// service in m_hold or goes through OnAttemptFailed to the next one. m_wanted, m_attempting and
// m_hold carry the state between these callbacks, so a grant that arrives after the last request
// expired is given back at once. The release timer and the destructor end a hold through Release,
// while OnServiceGone forgets a hold whose service has left. Replies and timeouts need a running
// event loop.
const QString REASON = QStringLiteral("Keep Awake is checked in Voltrace");
const QString APP_ID = QStringLiteral("voltrace");

// Inhibit flag of the portal and of GNOME's session manager: suspending on idle.
constexpr uint INHIBIT_SUSPEND = 4;
// A service that does not answer in this time is passed over for the next one.
constexpr int INHIBIT_TIMEOUT_MS = 5000;

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString GNOME_SERVICE = QStringLiteral("org.gnome.SessionManager");
const QString GNOME_PATH = QStringLiteral("/org/gnome/SessionManager");
const QString LOGIND_SERVICE = QStringLiteral("org.freedesktop.login1");

const char* ServiceName(CKeepAwake::Hold service)
{
    switch (service) {
    case CKeepAwake::Hold::Portal: return "the desktop portal";
    case CKeepAwake::Hold::GnomeSession: return "the GNOME session manager";
    case CKeepAwake::Hold::Logind: return "logind";
    case CKeepAwake::Hold::None: break;
    }
    return "no service";
}

QDBusMessage InhibitCall(CKeepAwake::Hold service)
{
    switch (service) {
    case CKeepAwake::Hold::Portal: {
        QDBusMessage call = QDBusMessage::createMethodCall(
            PORTAL_SERVICE, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
        // The streamed types make up the D-Bus signature, so the flag has to stay unsigned: a
        // signed int would go out as another type and not match the method.
        call << QString() << INHIBIT_SUSPEND << QVariantMap{{QStringLiteral("reason"), REASON}};
        return call;
    }
    case CKeepAwake::Hold::GnomeSession: {
        QDBusMessage call = QDBusMessage::createMethodCall(GNOME_SERVICE, GNOME_PATH, GNOME_SERVICE,
                                                           QStringLiteral("Inhibit"));
        // The session manager takes the reason before the flags, the reverse of the portal's
        // order, and both numbers must be unsigned.
        call << APP_ID << uint(0) << REASON << INHIBIT_SUSPEND;
        return call;
    }
    default: {
        QDBusMessage call = QDBusMessage::createMethodCall(
            LOGIND_SERVICE, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        // Mode "block" holds sleep off for as long as the descriptor in the reply stays open;
        // logind's other mode, "delay", would only postpone it briefly.
        call << QStringLiteral("sleep") << QStringLiteral("Voltrace") << REASON << QStringLiteral("block");
        return call;
    }
    }
}

}  // namespace

CKeepAwake::CKeepAwake(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                       int retryIntervalMs, QObject* parent)
    : QObject(parent), m_sessionBus(sessionBus), m_systemBus(systemBus), m_retryIntervalMs(retryIntervalMs)
{
    // Each request restarts this timer, so it fires only after a full quiet delay: with requests
    // at 0 s and 1.5 s the release comes at 3.5 s.
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(RELEASE_DELAY_MS);
    connect(&m_releaseTimer, &QTimer::timeout, this, [this] {
        // Cleared even when nothing is held yet, because a reply still on its way checks it and
        // then releases its new inhibitor.
        m_wanted = false;
        Release();
    });
    m_sessionWatcher = new QDBusServiceWatcher(this);
    m_sessionWatcher->setConnection(m_sessionBus);
    m_sessionWatcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration |
                                   QDBusServiceWatcher::WatchForOwnerChange);
    m_sessionWatcher->setWatchedServices({PORTAL_SERVICE, GNOME_SERVICE});
    m_systemWatcher = new QDBusServiceWatcher(
        LOGIND_SERVICE, m_systemBus,
        QDBusServiceWatcher::WatchForUnregistration | QDBusServiceWatcher::WatchForOwnerChange, this);
    for (QDBusServiceWatcher* watcher : {m_sessionWatcher, m_systemWatcher}) {
        connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &CKeepAwake::OnServiceGone);
        // A service that takes the name straight over (started with --replace) holds none
        // of the old one's inhibitors; the bus reports no gap, only the new owner.
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString& service, const QString& oldOwner, const QString& newOwner) {
                    // An empty owner on either side is a plain arrival or departure. Departures
                    // already come through serviceUnregistered, and an arrival ends no inhibitor.
                    if (!oldOwner.isEmpty() && !newOwner.isEmpty()) {
                        OnServiceGone(service);
                    }
                });
    }
}

CKeepAwake::CKeepAwake() : CKeepAwake(QDBusConnection::sessionBus(), QDBusConnection::systemBus()) {}

CKeepAwake::~CKeepAwake()
{
    // Needed for the portal and GNOME holds, which are ended by a message; the logind descriptor
    // would close with its member anyway.
    Release();
}

void CKeepAwake::RequestKeepAwake()
{
    m_wanted = true;
    m_releaseTimer.start();
    // A new round needs no hold, no call in flight and an expired retry wait. A
    // default-constructed QDeadlineTimer counts as expired, so the first request asks at once.
    if (m_hold == Hold::None && !m_attempting && m_nextRound.hasExpired()) {
        Attempt(Hold::Portal);
    }
}

void CKeepAwake::SetAvailable(bool available)
{
    if (available == m_available) {
        return;
    }
    // Stored before the signal, so a slot that reads Available() sees the new value. It starts as
    // true, so a first grant emits nothing.
    m_available = available;
    emit availabilityChanged(available);
}

void CKeepAwake::Attempt(Hold service)
{
    QDBusConnection& bus = service == Hold::Logind ? m_systemBus : m_sessionBus;
    if (!bus.isConnected()) {
        qCInfo(KeepAwakeLog) << "no" << (service == Hold::Logind ? "system" : "session") << "bus for"
                             << ServiceName(service);
        // Without a bus the failure is handled synchronously. If neither bus is connected, the
        // whole round ends inside the call that began it.
        OnAttemptFailed(service);
        return;
    }
    // Stays set until the reply or the timeout, and keeps further requests from starting a second
    // round beside this one.
    m_attempting = true;
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(InhibitCall(service), INHIBIT_TIMEOUT_MS), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, service](QDBusPendingCallWatcher* call) {
                // The watcher is still emitting its signal here, so it is deleted later from the
                // event loop.
                call->deleteLater();
                bool granted = false;
                switch (service) {
                case Hold::Portal: {
                    const QDBusPendingReply<QDBusObjectPath> reply = *call;
                    if ((granted = !reply.isError())) {
                        // The path names the request object that Release must close, so it is kept
                        // for as long as the hold lasts.
                        m_portalRequest = reply.value();
                    }
                    break;
                }
                case Hold::GnomeSession: {
                    const QDBusPendingReply<uint> reply = *call;
                    if ((granted = !reply.isError())) {
                        m_gnomeCookie = reply.value();
                    }
                    break;
                }
                default: {
                    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                    // A reply without error may still carry no usable descriptor, and that counts
                    // as a refusal too.
                    if ((granted = !reply.isError() && reply.value().isValid())) {
                        // This copy keeps the descriptor open after the reply is destroyed;
                        // without it the inhibitor would end at once.
                        m_logindInhibitor = reply.value();
                    }
                    break;
                }
                }
                if (!granted) {
                    qCInfo(KeepAwakeLog).noquote()
                        << ServiceName(service) << "gave no inhibitor:"
                        << (call->isError() ? call->error().message() : QStringLiteral("no descriptor"));
                    OnAttemptFailed(service);
                    return;
                }
                m_attempting = false;
                m_hold = service;
                qCInfo(KeepAwakeLog) << "sleep on idle inhibited through" << ServiceName(service);
                SetAvailable(true);
                // The requests stopped while the call was on its way.
                if (!m_wanted) {
                    Release();
                }
            });
}

void CKeepAwake::OnAttemptFailed(Hold service)
{
    // Cleared before the next Attempt, which sets it again only if a call is really sent.
    m_attempting = false;
    // Nobody wants the inhibitor any more, so the round stops without touching availability or the
    // retry wait; the next request starts again at the portal.
    if (!m_wanted) {
        return;
    }
    switch (service) {
    case Hold::Portal: Attempt(Hold::GnomeSession); break;
    case Hold::GnomeSession: Attempt(Hold::Logind); break;
    default:  // nothing granted one: the next round waits for the retry interval, not the next tick
        qCInfo(KeepAwakeLog) << "no service inhibits sleep; asking again in" << m_retryIntervalMs / 1000
                             << "s";
        m_nextRound.setRemainingTime(m_retryIntervalMs);
        SetAvailable(false);
        break;
    }
}

void CKeepAwake::OnServiceGone(const QString& service)
{
    // Only the service that granted the current hold matters: GNOME's session manager leaving
    // while the portal holds the inhibitor changes nothing.
    const bool ours = (m_hold == Hold::Portal && service == PORTAL_SERVICE) ||
                      (m_hold == Hold::GnomeSession && service == GNOME_SERVICE) ||
                      (m_hold == Hold::Logind && service == LOGIND_SERVICE);
    if (!ours) {
        return;
    }
    qCInfo(KeepAwakeLog) << ServiceName(m_hold) << "left the bus; its inhibitor is gone";
    // Has an effect only after a logind hold, the one case that fills this member.
    m_logindInhibitor = QDBusUnixFileDescriptor();
    m_hold = Hold::None;
    // Starts a new round at once, without waiting for the next request or the retry interval. It
    // begins at the portal, so another service may take over the hold.
    if (m_wanted) {
        Attempt(Hold::Portal);
    }
}

void CKeepAwake::Release()
{
    if (m_hold != Hold::None) {
        qCInfo(KeepAwakeLog) << "inhibitor of" << ServiceName(m_hold) << "released";
    }
    switch (m_hold) {
    case Hold::Portal:
        // Sent without waiting for an answer, so a release never blocks, not even in the
        // destructor.
        m_sessionBus.send(QDBusMessage::createMethodCall(PORTAL_SERVICE, m_portalRequest.path(),
                                                         QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Close")));
        break;
    case Hold::GnomeSession: {
        QDBusMessage call = QDBusMessage::createMethodCall(GNOME_SERVICE, GNOME_PATH, GNOME_SERVICE,
                                                           QStringLiteral("Uninhibit"));
        // The cookie from the grant tells the session manager which inhibitor to end.
        call << m_gnomeCookie;
        m_sessionBus.send(call);
        break;
    }
    case Hold::Logind:
        m_logindInhibitor = QDBusUnixFileDescriptor();  // closing our end ends the inhibitor
        break;
    case Hold::None: break;
    }
    // Makes a second Release do nothing, as when the destructor runs after the timer has fired.
    m_hold = Hold::None;
}

}  // namespace voltrace
