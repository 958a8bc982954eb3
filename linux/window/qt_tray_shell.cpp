// SPDX-License-Identifier: MIT
#include "linux/window/qt_tray_shell.h"

#include "linux/platform/log_categories.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMenu>
#include <qpa/qplatformnativeinterface.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <string>

namespace voltrace {

namespace {

const QString STATUS_NOTIFIER_WATCHER = QStringLiteral("org.kde.StatusNotifierWatcher");

// How often the XEmbed tray's presence is checked where the platform does not say when
// it changes: rare enough to cost little at idle (Qt lets this coarse timer share its
// wake-ups with the status tick), often enough that a tray host that comes or goes is
// noticed within a few seconds.
constexpr int TRAY_CHECK_INTERVAL_MS = 3000;
// How long Qt is given to dock the icon in a host that has just appeared.
constexpr int DOCK_CHECK_DELAY_MS = 1000;

// Qt docks the icon as a StatusNotifierItem when the watcher is on the session bus at
// the time the tray icon is made; such hosts report one activation for a click.
bool StatusNotifierWatcherPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    return bus.interface()->isServiceRegistered(STATUS_NOTIFIER_WATCHER).value();
}

// The generic program icon of the desktop style, standing in until the window sets its own.
QIcon StandardApplicationIcon()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return QIcon();
    }
    QIcon icon = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    if (icon.isNull()) {
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    return icon;
}

// An icon that draws as the one it wraps and names a themed icon: a StatusNotifierItem
// hands the name to its host as IconName and the pixmaps as the fallback.
class CNamedIconEngine final : public QIconEngine {
public:
    CNamedIconEngine(const QIcon& icon, const QString& name) : m_icon(icon), m_name(name) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.availableSizes(mode, state);
    }
    QString iconName() override { return m_name; }
    QString key() const override { return QStringLiteral("voltrace-named"); }
    QIconEngine* clone() const override { return new CNamedIconEngine(m_icon, m_name); }

private:
    QIcon m_icon;
    QString m_name;
};

// Emits one of the shell's signals from the event loop, never inside the caller's own
// handling, and not at all once the shell is gone.
void EmitLater(CQtTrayShell* shell, void (CQtTrayShell::*signal)(bool), bool value)
{
    QMetaObject::invokeMethod(
        shell,
        [guard = QPointer<CQtTrayShell>(shell), signal, value] {
            if (guard) {
                (guard.data()->*signal)(value);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

struct CQtTrayShell::Impl {
    QSystemTrayIcon icon;
    QTimer trayCheck;
    QDBusServiceWatcher* watcherWatch = nullptr;

    // As the window last set it. The style's stand-in is made only for an icon shown
    // before the window set one: making it loads every image format plugin.
    QIcon wantedIcon;
    QIcon windowIcon;  // as the window set it, without the themed name
    QString themedIconName;
    QPointer<QMenu> contextMenu;
    std::string handedTip;  // the tip of the last request

    bool wanted = false;  // between an add and a delete, whether or not a tray showed it
    bool activationOnlyHost = false;
    bool available = false;

    int iconSets = 0;
    int toolTipSets = 0;

    CQtTrayShell* self = nullptr;

    // The window's icon, carrying the themed name where there is one.
    void NameWantedIcon()
    {
        wantedIcon = themedIconName.isEmpty() || windowIcon.isNull()
                         ? windowIcon
                         : QIcon(new CNamedIconEngine(windowIcon, themedIconName));
    }

    bool ProbeTray() const
    {
        if (activationOnlyHost) {
            return StatusNotifierWatcherPresent();
        }
        return QSystemTrayIcon::isSystemTrayAvailable();
    }

    void TakeRequest(const std::string& tip)
    {
        if (wantedIcon.isNull()) {
            wantedIcon = StandardApplicationIcon();
        }
        // Every tick modifies the icon to carry the tooltip; Qt would repaint the docked icon
        // and send it to the X server each time, so only what changed is handed on.
        if (wantedIcon.cacheKey() != icon.icon().cacheKey()) {
            icon.setIcon(wantedIcon);
            ++iconSets;
        }
        // The tip as last handed on is compared first: the same tip again, as on most ticks,
        // costs no conversion to a QString.
        if (tip == handedTip) {
            return;
        }
        handedTip = tip;
        const QString text = QString::fromLocal8Bit(tip.data(), static_cast<qsizetype>(tip.size()));
        if (text != icon.toolTip()) {
            icon.setToolTip(text);
            ++toolTipSets;
        }
    }

    // Makes Qt dock the icon afresh; a plain show() does nothing once Qt thinks it is shown.
    void ShowAgain()
    {
        icon.hide();
        icon.show();
    }

    // Qt docks the icon in an XEmbed tray that appears by itself, but not in every case
    // (a StatusNotifierItem host that came back, a tray Qt took as missing): a moment after
    // a host appears, an icon that is still not docked is shown afresh.
    void CheckDockedSoon()
    {
        QTimer::singleShot(DOCK_CHECK_DELAY_MS, self, [this] {
            if (!wanted || !available) {
                return;
            }
            // Qt knows no geometry of a StatusNotifierItem, so there it is always shown afresh.
            if (activationOnlyHost || icon.geometry().isEmpty()) {
                qCInfo(TrayLog) << "icon not docked after the host appeared; shown afresh";
                ShowAgain();
            }
        });
    }

    // Takes note of the host's presence however it was learnt, so that a host seen to come
    // and go between two checks still counts as gone. The change is announced later, never
    // inside the caller's own question.
    bool Observe(bool now)
    {
        if (now == available) {
            return now;
        }
        available = now;
        qCInfo(TrayLog) << (activationOnlyHost ? "StatusNotifierItem host" : "XEmbed tray")
                        << (now ? "present" : "gone");
        if (now && wanted) {
            CheckDockedSoon();
        }
        EmitLater(self, &CQtTrayShell::trayAvailabilityChanged, now);
        return now;
    }

    // Asks afresh whether the host is there, and takes note of the answer.
    bool Recheck() { return Observe(ProbeTray()); }
};

CQtTrayShell::CQtTrayShell(QObject* parent) : QObject(parent), m_impl(std::make_unique<Impl>())
{
    m_impl->self = this;
    m_impl->activationOnlyHost = StatusNotifierWatcherPresent();
    m_impl->available = m_impl->ProbeTray();
    qCInfo(TrayLog) << "tray through" << (m_impl->activationOnlyHost ? "a StatusNotifierItem host" : "XEmbed")
                    << (m_impl->available ? "(present)" : "(no host yet)");

    connect(&m_impl->icon, &QSystemTrayIcon::activated, this, &CQtTrayShell::OnActivated);

    // Watch for the tray host while an icon is wanted, so that a panel started late or
    // restarted gets the icon again.
    auto recheck = [this] { m_impl->Recheck(); };
    if (m_impl->activationOnlyHost) {
        m_impl->watcherWatch = new QDBusServiceWatcher(STATUS_NOTIFIER_WATCHER, QDBusConnection::sessionBus(),
                                                       QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_impl->watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this, recheck](const QString&, const QString&, const QString& newOwner) {
                    // A watcher that came back under a new owner has forgotten our item.
                    if (!newOwner.isEmpty() && m_impl->available && m_impl->wanted) {
                        m_impl->CheckDockedSoon();
                    }
                    recheck();
                });
    } else if (!WatchTrayWindow()) {
        m_impl->trayCheck.setInterval(TRAY_CHECK_INTERVAL_MS);
        connect(&m_impl->trayCheck, &QTimer::timeout, this, recheck);
    }
}

bool CQtTrayShell::WatchTrayWindow()
{
    // Qt's X11 platform follows the tray's manager selection once the tray was asked for,
    // and tells of each change through its native interface; other platforms have no
    // such signal, and the caller then checks by polling.
    QObject* platform = QGuiApplication::platformNativeInterface();
    if (platform == nullptr ||
        platform->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") < 0) {
        return false;
    }
    const bool watched = static_cast<bool>(
        connect(platform, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(OnTrayWindowChanged())));
    qCInfo(TrayLog) << "XEmbed tray followed" << (watched ? "by its manager selection" : "by polling");
    return watched;
}

void CQtTrayShell::OnTrayWindowChanged()
{
    m_impl->Recheck();
}

CQtTrayShell::~CQtTrayShell() = default;

bool CQtTrayShell::NotifyIcon(TrayRequest request, const std::string& tip)
{
    Impl& d = *m_impl;
    switch (request) {
    case TrayRequest::Add:
        d.TakeRequest(tip);
        d.wanted = true;
        d.icon.show();
        if (d.trayCheck.interval() > 0) {
            d.trayCheck.start();
        }
        return d.Recheck();
    case TrayRequest::Modify:
        if (!d.wanted) {
            return false;  // nothing to modify
        }
        d.TakeRequest(tip);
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

void CQtTrayShell::SetIcon(const QIcon& icon)
{
    m_impl->windowIcon = icon;
    m_impl->NameWantedIcon();
}

void CQtTrayShell::SetThemedIconName(const QString& name)
{
    m_impl->themedIconName = name;
    m_impl->NameWantedIcon();
}

void CQtTrayShell::SetContextMenu(QMenu* menu)
{
    m_impl->contextMenu = menu;
    m_impl->icon.setContextMenu(menu);
}

bool CQtTrayShell::TrayAvailable() const
{
    // Asked afresh: the watch may not have seen a host that has just come or gone.
    return m_impl->Recheck();
}

bool CQtTrayShell::ActivationOnlyHost() const
{
    return m_impl->activationOnlyHost;
}

int CQtTrayShell::IconSetCount() const
{
    return m_impl->iconSets;
}

int CQtTrayShell::ToolTipSetCount() const
{
    return m_impl->toolTipSets;
}

bool CQtTrayShell::IsPrimaryActivation(QSystemTrayIcon::ActivationReason reason, bool activationOnlyHost)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick: return true;
    // Where clicks are reported, this is the first click of a possible double-click.
    case QSystemTrayIcon::Trigger: return activationOnlyHost;
    default: return false;  // the right button opens the menu, where there is one
    }
}

void CQtTrayShell::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (!m_impl->wanted) {
        return;
    }
    if (reason == QSystemTrayIcon::Context && m_impl->activationOnlyHost && m_impl->contextMenu) {
        // A StatusNotifierItem host that asks for the menu rather than showing the one it
        // can read gets it at the pointer, from the event loop.
        QTimer::singleShot(0, m_impl->contextMenu.data(), [menu = m_impl->contextMenu] {
            if (menu) {
                menu->popup(QCursor::pos());
            }
        });
    }
    const bool primary = IsPrimaryActivation(reason, m_impl->activationOnlyHost);
    EmitLater(this, &CQtTrayShell::activated, primary);
}

}  // namespace voltrace
