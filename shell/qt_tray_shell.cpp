#include "qt_tray_shell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// How often the XEmbed tray's presence is checked: rare enough to cost nothing at idle,
// often enough that an icon lost with a restarted panel is back within a few seconds.
constexpr int kTrayCheckIntervalMs = 3000;

// Qt docks the icon as a StatusNotifierItem when the watcher is on the session bus at
// the time the tray icon is made; such hosts report one activation for a click.
bool StatusNotifierWatcherPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    return bus.interface()->isServiceRegistered(kStatusNotifierWatcher).value();
}

}  // namespace

struct CQtTrayShell::Impl {
    QSystemTrayIcon icon;
    QTimer trayCheck;
    QDBusServiceWatcher* watcherWatch = nullptr;

    // What the last accepted add or modify described.
    QPointer<QWidget> owner;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::uint32_t callbackMessage = 0;

    bool wanted = false;  // between an add and a delete, whether or not a tray showed it
    bool activationOnlyHost = false;
    bool available = false;

    bool ProbeTray() const
    {
        if (activationOnlyHost) {
            return StatusNotifierWatcherPresent();
        }
        return QSystemTrayIcon::isSystemTrayAvailable();
    }

    void TakeRecord(const NotifyIconData& data)
    {
        owner = data.hWnd;
        id = data.uID;
        flags = data.uFlags;
        callbackMessage = data.uCallbackMessage;
        if ((data.uFlags & NIF_ICON) != 0) {
            icon.setIcon(data.hIcon);
        }
        if ((data.uFlags & NIF_TIP) != 0) {
            icon.setToolTip(QString::fromLocal8Bit(data.szTip, qstrnlen(data.szTip, TRAY_TIP_CAPACITY)));
        }
    }

    // Makes Qt dock the icon afresh; a plain show() does nothing once Qt thinks it is shown.
    void ShowAgain()
    {
        icon.hide();
        icon.show();
    }
};

CQtTrayShell::CQtTrayShell(QObject* parent) : QObject(parent), m_impl(std::make_unique<Impl>())
{
    m_impl->activationOnlyHost = StatusNotifierWatcherPresent();
    m_impl->available = m_impl->ProbeTray();

    connect(&m_impl->icon, &QSystemTrayIcon::activated, this, &CQtTrayShell::OnActivated);

    // Watch for the tray host while an icon is wanted, so that a panel started late or
    // restarted gets the icon again.
    auto recheck = [this] {
        const bool now = m_impl->ProbeTray();
        if (now == m_impl->available) {
            return;
        }
        m_impl->available = now;
        if (now && m_impl->wanted) {
            m_impl->ShowAgain();
        }
        emit trayAvailabilityChanged(now);
    };
    if (m_impl->activationOnlyHost) {
        m_impl->watcherWatch = new QDBusServiceWatcher(kStatusNotifierWatcher, QDBusConnection::sessionBus(),
                                                       QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_impl->watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this, recheck](const QString&, const QString&, const QString& newOwner) {
                    // A watcher that came back under a new owner has forgotten our item.
                    if (!newOwner.isEmpty() && m_impl->available && m_impl->wanted) {
                        m_impl->ShowAgain();
                    }
                    recheck();
                });
    } else {
        m_impl->trayCheck.setInterval(kTrayCheckIntervalMs);
        connect(&m_impl->trayCheck, &QTimer::timeout, this, recheck);
    }
}

CQtTrayShell::~CQtTrayShell() = default;

bool CQtTrayShell::NotifyIcon(TrayRequest request, const NotifyIconData& data)
{
    Impl& d = *m_impl;
    switch (request) {
    case TrayRequest::Add:
        d.TakeRecord(data);
        d.wanted = true;
        d.available = d.ProbeTray();
        d.icon.show();
        if (!d.activationOnlyHost) {
            d.trayCheck.start();
        }
        return d.available;
    case TrayRequest::Modify:
        if (!d.wanted) {
            return false;  // nothing to modify
        }
        d.TakeRecord(data);
        return d.available;
    case TrayRequest::Delete: {
        const bool wasShown = d.wanted && d.available;
        d.wanted = false;
        d.trayCheck.stop();
        d.icon.hide();
        return wasShown;
    }
    }
    return false;
}

bool CQtTrayShell::TrayAvailable() const
{
    return m_impl->available;
}

bool CQtTrayShell::ActivationOnlyHost() const
{
    return m_impl->activationOnlyHost;
}

std::optional<std::intptr_t> CQtTrayShell::MouseMessageFor(QSystemTrayIcon::ActivationReason reason,
                                                           bool activationOnlyHost)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Trigger:
        // Where clicks are reported, this is the first click of a possible double-click.
        return activationOnlyHost ? WM_LBUTTONDBLCLK : WM_LBUTTONUP;
    default:
        return std::nullopt;  // the icon has no menu and ignores the other buttons
    }
}

void CQtTrayShell::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    const Impl& d = *m_impl;
    const std::optional<std::intptr_t> mouseMessage = MouseMessageFor(reason, d.activationOnlyHost);
    if (!mouseMessage || (d.flags & NIF_MESSAGE) == 0 || d.callbackMessage == 0 || d.owner.isNull()) {
        return;
    }
    QCoreApplication::postEvent(d.owner.data(), new TrayNotifyEvent(d.callbackMessage, d.id, *mouseMessage));
}
