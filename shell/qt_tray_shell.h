#pragma once

#include "tray_icon.h"

#include <QObject>

#include <memory>

class QSystemTrayIcon;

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

signals:
    void trayAvailabilityChanged(bool available);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
