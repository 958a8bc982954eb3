// SPDX-License-Identifier: MIT
#pragma once

#include "core/sample_recorder.h"
#include "core/status_monitor.h"
#include "core/tray_rules.h"
#include "linux/controls/color_label.h"
#include "linux/controls/gauge_ctrl.h"
#include "linux/controls/led_images.h"
#include "linux/controls/plot_button.h"
#include "linux/controls/printable_control.h"
#include "linux/controls/status_light.h"
#include "linux/shell/print_loader.h"
#include "linux/shell/qt_tray_shell.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QIcon>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QLabel;
class QMenuBar;
class QPushButton;

namespace voltrace {

// What the main window talks to. The program's start hands it the machine's services and
// the store it made; tests hand it fakes.
struct MonitorServices {
    IPowerSource& powerSource;
    IKeepAwake& keepAwake;
    IQtTrayShell& trayShell;
    std::function<bool()> trayAvailable;  // whether a tray host shows the icon now
    CProfileStore& store;
    const IClock& clock;
};

// Timer numbers of the main window.
inline constexpr int TIMER_STATUS_TICK = 1;  // 1000 ms: the status tick
inline constexpr int TIMER_HOVER_TICK = 2;   // 100 ms: the plot takes up pointer moves

// The program's one window: the status panel, gauge, LED and plot laid out from
// template 102 with menu 138, the tray icon, the timers and the menu commands.
class CMonitorDlg : public QDialog, public IPrintableControl {
    Q_OBJECT
public:
    explicit CMonitorDlg(const MonitorServices& services, QWidget* parent = nullptr);
    ~CMonitorDlg() override;

    // Status tick state: the snapshot, m_keepAwake, m_ledBlink and m_ledBase live here.
    const CStatusMonitor& Monitor() const { return m_monitor; }

    CGaugeCtrl& Gauge() { return m_gauge; }
    CStatusLight& StatusLight() { return m_statusLight; }
    CPlotButton& Plot() { return m_plot; }
    QCheckBox& KeepAwakeCheck() { return m_keepAwakeCheck; }
    const CTrayRules& Tray() const { return m_tray; }
    QMenuBar& MenuBar() { return *m_menuBar; }
    QLabel* Item(int controlId) const;  // a template control's label, nullptr if none
    // Control 1009's rectangle in the window's coordinates: where the LED is drawn.
    QRect LedRect() const;
    // The LED image the window shows: the one of the last status value it applied.
    int LedImage() const { return m_ledImage; }
    bool HoverRefreshRunning() const { return m_hoverTimer.isActive(); }

    // The window timers by number: 1 runs the status tick, 2 the hover refresh.
    void OnTimer(int timerId);
    // A menu command by number; unknown numbers do nothing.
    void OnCommand(int command);
    // Applies one status tick's value: shows the texts, gauge, tray tip, LED and plot, each
    // only where it changed (the LED, which blinks, every time), then saves when due. While
    // the window is out of sight (hidden into the tray or minimised) only the tray tip and
    // the save are applied; the panel catches up when the window is shown again.
    void ApplyStatus(const StatusValue& value);
    // Whether the window is hidden into the tray or minimised, so that nobody sees the panel.
    bool PanelOutOfSight() const { return m_panelOutOfSight; }
    // An activation of the tray icon: the primary one restores the window.
    void OnTrayActivated(bool primary);
    // Hides the window into the tray, or minimises it while no tray host could bring it back.
    void HideToTray();
    // The tray host went away or came back.
    void OnTrayAvailabilityChanged(bool available);
    // A later start on the same data file asked for the window: restores it from hidden
    // or minimised, maps and raises it, and once it is on the screen asks for activation
    // with the later start's activation token (Wayland's XDG_ACTIVATION_TOKEN, possibly
    // empty); showRequestDone follows then, or when the window has not got onto the
    // screen in SHOW_REQUEST_WAIT_MS.
    void OnShowRequest(const QByteArray& activationToken = {});
    static constexpr int SHOW_REQUEST_WAIT_MS = 2000;
    // Whether the window is mapped, not minimised, and its surface is on the screen.
    bool OnScreen() const;

signals:
    // The show requests received so far have been dealt with; shown: the window is on the
    // screen now.
    void showRequestDone(bool shown);
    // The periodic save has run, with its outcome; the program tells the user of failures.
    void profilesSaved(voltrace::SaveResult result);
    // A status tick has read the power status (read: the read succeeded).
    void powerStatusTicked(const voltrace::PowerStatusRecord& status, bool read);

public:
    void OnClear();
    void OnHide();
    void OnKeepAwake();
    void OnAbout();
    void OnNotes();
    void OnPrintWindow();

    // IPrintableControl: the window's own paint, the LED over control 1009.
    void PaintControl(QPainter& painter, bool printing) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Qt sends these also when the window is minimised and restored (as spontaneous events),
    // and the show before the window's first paint.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildMenu();
    void BuildControls();
    void InitDialog();
    void StartHoverRefresh();
    void ApplyText(int controlId, const std::string& text);
    // The texts and the gauge of one status value.
    void ApplyPanel(const StatusValue& value);
    // A window that comes back into sight shows the latest status value, not the one it
    // had when it went.
    void BringPanelUpToDate();
    // Answers the show requests once the window is on the screen or its time is up.
    void CheckShownOnRequest();
    // The tick's LED, put on the screen past Qt's repaint of its square: that repaint
    // paints the window's background under it, sends the window a paint event and walks
    // every control to find the ones over it, once a second for ten by ten pixels. False
    // where the window cannot take it now (see PaintOntoScreen), a control lies over the
    // square, or the window's background is not one colour: then Qt repaints the square.
    bool PaintLedOntoScreen();
    // The LED laid onto the window's background, covering its whole square; false, having
    // drawn nothing, where that background is not one opaque colour.
    bool DrawLedOpaque(QPainter& painter) const;

    QIcon m_hIcon;
    CSampleRecorder m_recorder;
    CProfileStore& m_store;
    CStatusMonitor m_monitor;
    IQtTrayShell& m_trayShell;
    CTrayRules m_tray;
    // Made at the first print and kept from then on, so a later print opens with the
    // printer chosen before; not made at start-up, which keeps the print system unloaded.
    std::optional<CPrintLoader> m_printDlg;
    CLedImages m_ledImages;
    std::function<bool()> m_trayAvailable;

    QMenuBar* m_menuBar = nullptr;
    int m_clientTop = 0;  // the client area starts below the menu bar
    QCheckBox m_keepAwakeCheck;
    CColorLabel m_powerSourceLabel;
    CPlotButton m_plot;
    CColorLabel m_ledAnchor;
    CGaugeCtrl m_gauge;
    CStatusLight m_statusLight;  // the LED's meaning for assistive technology; paints nothing
    QPushButton* m_defaultButton = nullptr;
    std::map<int, QLabel*> m_items;           // status texts by control number
    std::map<int, std::string> m_shownTexts;  // what the status texts show, by control number
    int m_ledImage = 0;                       // the LED image shown, 0..7
    bool m_panelOutOfSight = false;           // hidden or minimised since the last show
    bool m_plotRepaintPending = false;        // the profiles changed while out of sight
    bool m_ledClearOfControls = false;        // no control lies over the LED's square

    // Receives the window's two timers. A timer event sent to the window itself would also
    // go through the window's event handling and the menu bar's filter on the window's
    // events, once a second.
    class CTimerTarget final : public QObject {
    public:
        explicit CTimerTarget(CMonitorDlg& window) : m_window(window) {}

    protected:
        void timerEvent(QTimerEvent* event) override;

    private:
        CMonitorDlg& m_window;
    };
    CTimerTarget m_timerTarget{*this};
    QBasicTimer m_statusTimer;
    QBasicTimer m_hoverTimer;
    // Runs only while a show request waits for the window to come up.
    QTimer m_showCheck;
    QDeadlineTimer m_showDeadline;
    QByteArray m_activationToken;  // the latest show request's, until it is used
};

}  // namespace voltrace
