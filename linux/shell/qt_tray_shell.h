// SPDX-License-Identifier: MIT
#pragma once

#include "linux/shell/tray_icon.h"

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

namespace voltrace {

// The notification area on a Linux desktop, through QSystemTrayIcon (StatusNotifierItem
// where the desktop offers it, the XEmbed tray otherwise). Posts a TrayNotifyEvent with
// the registered callback message to the record's owner window on the primary activation,
// and shows the icon again when a tray host appears or comes back.
class CQtTrayShell final : public QObject, public ITrayShell {
    Q_OBJECT
public:
    explicit CQtTrayShell(QObject* parent = nullptr);
    ~CQtTrayShell() override;

    bool NotifyIcon(TrayRequest request, const NotifyIconData& data) override;
    // Whether a tray host is there to show the icon now.
    bool TrayAvailable() const;

    // Whether the host reports only activations (a StatusNotifierItem host) rather than
    // clicks (the XEmbed tray); fixed when the shell is made, as Qt fixes its tray kind then.
    bool ActivationOnlyHost() const;
    // How often an icon and a tooltip were handed on to Qt. A request that changes neither
    // hands on nothing, as each hand-over repaints the docked icon.
    int IconSetCount() const;
    int ToolTipSetCount() const;
    // The mouse message an activation stands for, or none for activations the icon ignores.
    static std::optional<std::intptr_t> MouseMessageFor(QSystemTrayIcon::ActivationReason reason,
                                                        bool activationOnlyHost);
    // Passes an activation of the icon on to the owner window as the callback message.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void trayAvailabilityChanged(bool available);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace voltrace
