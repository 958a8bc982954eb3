// SPDX-License-Identifier: MIT
#pragma once

#include "core/tray_rules.h"

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <string>

class QMenu;

namespace voltrace {

// The notification area as the Qt window drives it: the tray rules' requests, and the
// icon's image, which only the Qt side knows.
class IQtTrayShell : public ITrayShell {
public:
    // Kept, and handed to Qt with the next add or modify. Until it is called the icon is
    // the desktop style's standard program icon.
    virtual void SetIcon(const QIcon& icon) = 0;
};

// The notification area on a Linux desktop, through QSystemTrayIcon (StatusNotifierItem
// where the desktop offers it, the XEmbed tray otherwise). Announces activations of the
// icon, and shows the icon again when a tray host appears or comes back.
class CQtTrayShell final : public QObject, public IQtTrayShell {
    Q_OBJECT
public:
    explicit CQtTrayShell(QObject* parent = nullptr);
    ~CQtTrayShell() override;

    bool NotifyIcon(TrayRequest request, const std::string& tip) override;
    void SetIcon(const QIcon& icon) override;
    // A themed icon name that the icon carries from now on besides its pixmaps, for hosts
    // that draw the desktop theme's icon (a StatusNotifierItem's IconName). Empty: none.
    void SetThemedIconName(const QString& name);
    // The icon's menu, opened by a right-click on the icon (null: none, the icon ignores
    // the right button). The XEmbed tray opens it itself and a StatusNotifierItem host
    // reads it over D-Bus; a host that asks for the menu instead gets it at the pointer.
    // The menu must outlive the shell's icon or be taken away first.
    void SetContextMenu(QMenu* menu);
    // Whether a tray host is there to show the icon now.
    bool TrayAvailable() const;

    // Whether the host reports only activations (a StatusNotifierItem host) rather than
    // clicks (the XEmbed tray); fixed when the shell is made, as Qt fixes its tray kind then.
    bool ActivationOnlyHost() const;
    // How often an icon and a tooltip were handed on to Qt. A request that changes neither
    // hands on nothing, as each hand-over repaints the docked icon.
    int IconSetCount() const;
    int ToolTipSetCount() const;
    // Whether an activation is the icon's primary one, the one that restores the window: a
    // double-click where the host reports clicks (its first click also arrives as Trigger),
    // the host's own activation (Trigger) where it reports only that.
    static bool IsPrimaryActivation(QSystemTrayIcon::ActivationReason reason, bool activationOnlyHost);
    // Passes an activation of the icon on, as the activated signal, while the icon is wanted.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void trayAvailabilityChanged(bool available);
    // Emitted from the event loop, never inside Qt's own activation handling.
    void activated(bool primary);

private slots:
    // The X11 platform's word that the XEmbed tray came, went or was replaced.
    void OnTrayWindowChanged();

private:
    // Follows the XEmbed tray through the platform's signal; false where there is none.
    bool WatchTrayWindow();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace voltrace
