// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"
#include "core/status_monitor.h"
#include "core/tray_rules.h"
#include "linux/controls/color_label.h"
#include "linux/controls/gauge_ctrl.h"
#include "linux/controls/plot_button.h"
#include "linux/controls/printable_control.h"
#include "linux/controls/status_light.h"
#include "linux/window/hover_refresh.h"
#include "linux/window/led_painter.h"
#include "linux/window/qt_tray_shell.h"
#include "linux/window/show_request.h"
#include "linux/window/status_panel.h"
#include "linux/window/status_tick.h"
#include "linux/window/window_commands.h"
#include "linux/window/window_tray.h"

#include <QByteArray>
#include <QCheckBox>
#include <QDialog>
#include <QIcon>

#include <functional>
#include <map>

class QLabel;
class QMenuBar;
class QPushButton;

namespace voltrace {

// What the main window talks to. The program hands it the machine's services and the
// process-wide store; tests hand it fakes.
struct MonitorServices {
    IPowerSource& powerSource;
    IKeepAwake& keepAwake;
    IQtTrayShell& trayShell;
    std::function<bool()> trayAvailable;  // whether a tray host shows the icon now
    CProfileStore& store;
    const IClock& clock;
};

// The program's one window: the status panel, gauge, LED and plot laid out from
// template 102 with menu 138. Its parts do the rest: the status tick (status_tick), what
// the controls show (status_panel), the LED's paint (led_painter), the plot's hover
// refresh (hover_refresh), the menu commands (window_commands), the tray icon
// (window_tray) and the show requests of later starts (show_request).
class CMonitorDlg : public QDialog, public IPrintableControl {
    Q_OBJECT
public:
    explicit CMonitorDlg(const MonitorServices& services, QWidget* parent = nullptr);
    ~CMonitorDlg() override;

    // Status tick state: the snapshot, m_keepAwake, m_ledBlink and m_ledBase live here.
    const CStatusMonitor& Monitor() const { return m_tick.Monitor(); }

    CGaugeCtrl& Gauge() { return m_gauge; }
    CStatusLight& StatusLight() { return m_statusLight; }
    CPlotButton& Plot() { return m_plot; }
    QCheckBox& KeepAwakeCheck() { return m_keepAwakeCheck; }
    const CTrayRules& Tray() const { return m_tray.Rules(); }
    QMenuBar& MenuBar() { return *m_menuBar; }
    QLabel* Item(int controlId) const;  // a template control's label, nullptr if none
    // Control 1009's rectangle in the window's coordinates: where the LED is drawn.
    QRect LedRect() const { return m_led.Square(); }
    // The LED image the window shows: the one of the last status value it applied.
    int LedImage() const { return m_led.Image(); }
    // Whether the window is hidden into the tray or minimised, so that nobody sees the panel.
    bool PanelOutOfSight() const { return m_panel.OutOfSight(); }

    // An activation of the tray icon: the primary one restores the window.
    void OnTrayActivated(bool primary) { m_tray.OnActivated(primary); }
    // Hides the window into the tray, or minimises it while no tray host could bring it back.
    void HideToTray() { m_tray.HideToTray(); }
    // The tray host went away or came back.
    void OnTrayAvailabilityChanged(bool available) { m_tray.OnHostAvailabilityChanged(available); }
    // A later start on the same data file asked for the window: restores it from hidden
    // or minimised, maps and raises it, and once it is on the screen asks for activation
    // with the later start's activation token (Wayland's XDG_ACTIVATION_TOKEN, possibly
    // empty); showRequestDone follows then, or when the window has not got onto the
    // screen in SHOW_REQUEST_WAIT_MS.
    void OnShowRequest(const QByteArray& activationToken = {});
    static constexpr int SHOW_REQUEST_WAIT_MS = CShowRequest::WAIT_MS;
    // Whether the window is mapped, not minimised, and its surface is on the screen.
    bool OnScreen() const { return WindowOnScreen(*this); }

    // IPrintableControl: the window's own paint, the LED over control 1009.
    void PaintControl(QPainter& painter, bool printing) const override;

signals:
    // The show requests received so far have been dealt with; shown: the window is on the
    // screen now.
    void showRequestDone(bool shown);
    // The periodic save has run, with its outcome; the program tells the user of failures.
    void profilesSaved(voltrace::SaveResult result);
    // A status tick has read the power status (read: the read succeeded).
    void powerStatusTicked(const voltrace::PowerStatusRecord& status, bool read);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Qt sends these also when the window is minimised and restored (as spontaneous events),
    // and the show before the window's first paint.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenu();
    void BuildControls();

    QIcon m_hIcon;
    QMenuBar* m_menuBar = nullptr;
    int m_clientTop = 0;  // the client area starts below the menu bar
    QCheckBox m_keepAwakeCheck;
    CColorLabel m_powerSourceLabel;
    CPlotButton m_plot;
    CColorLabel m_ledAnchor;
    CGaugeCtrl m_gauge;
    CStatusLight m_statusLight;  // the LED's meaning for assistive technology; paints nothing
    QPushButton* m_defaultButton = nullptr;
    std::map<int, QLabel*> m_items;  // the template's labels by control number

    CLedPainter m_led;
    CStatusPanel m_panel;
    CWindowTray m_tray;
    CStatusTick m_tick;
    CHoverRefresh m_hoverRefresh;
    CWindowCommands m_commands;
    CShowRequest m_showRequest;
};

}  // namespace voltrace
