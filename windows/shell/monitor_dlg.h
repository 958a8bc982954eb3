// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/profile_store.h"
#include "core/sample_recorder.h"
#include "core/status_monitor.h"
#include "windows/controls/color_label.h"
#include "windows/controls/gauge_ctrl.h"
#include "windows/controls/led_images.h"
#include "windows/controls/plot_button.h"
#include "windows/shell/battery_warner.h"
#include "windows/shell/save_warning.h"
#include "windows/shell/tray_icon.h"
#include "windows/shell/warn_settings_file.h"

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>

namespace voltrace {

// The number registered for "SystemTrayMessage": the tray icon's callback message.
extern UINT g_trayMessage;
// Registers it (and the shell's "TaskbarCreated"); called once at start-up.
void RegisterShellMessages();

inline constexpr UINT_PTR TIMER_STATUS_TICK = 1;  // 1000 ms
inline constexpr UINT_PTR TIMER_HOVER_TICK = 2;   // 100 ms
// Ends the window once the balloon of a failed exit-time save has had its time.
inline constexpr UINT_PTR TIMER_EXIT_NOTICE = 3;

// What the main window is built on: the store, its clock and the platform services.
// Tests pass their own.
struct MonitorServices {
    CProfileStore& store;
    const IClock& clock;
    IPowerSource& powerSource;
    IKeepAwake& keepAwake;
    CTrayIcon::NotifyFunction trayNotify = ::Shell_NotifyIconA;
    BOOL(WINAPI* printDialog)(LPPRINTDLGA) = ::PrintDlgA;
    CSaveWarning::DebugOutput debugOutput = ::OutputDebugStringW;
    std::wstring settingsPath{};  // the battery warnings' settings file; "" for none
};

// The main window: dialog 102 with menu 138, the status panel, the gauge, the plot,
// the status light and the tray icon.
class CMonitorDlg final {
public:
    CMonitorDlg(const MonitorServices& services, HINSTANCE module);
    ~CMonitorDlg();
    CMonitorDlg(const CMonitorDlg&) = delete;
    CMonitorDlg& operator=(const CMonitorDlg&) = delete;

    // Runs the window modally until Escape or Close.
    INT_PTR DoModal();
    // Creates the window without a loop of its own (tests drive it with messages);
    // Escape and Close then destroy it.
    HWND Create();
    HWND Hwnd() const { return m_hWnd; }

    // The 1-second and 100-ms ticks.
    void OnTimer(UINT_PTR timerId);
    void HideToTray();

    // Paints the whole window, frame, caption, menu bar and every control, into a
    // context whose origin is the window's top-left corner (the print command's picture).
    void PaintWindowPicture(HDC dc) const;

    // The whole result of one status tick applied to the window, the save last.
    void ApplyStatus(const StatusValue& value);

    HICON m_hIcon;
    CTrayIcon m_tray;
    CSaveWarning m_saveWarning;
    CWarnSettingsFile m_warnSettings;
    CBatteryWarner m_batteryWarner;
    PRINTDLGA m_printDlg{};
    CLedImages m_ledImages;
    HWND m_keepAwakeCheck = nullptr;
    CColorLabel m_powerSourceLabel;
    CPlotButton m_plot;
    CColorLabel m_ledAnchor;
    CGaugeCtrl m_gauge;
    CSampleRecorder m_recorder;
    CStatusMonitor m_monitor;
    // Called with the window once it is initialised (the program publishes it for a second start).
    std::function<void(HWND)> m_onCreated;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    void OnPaint();
    void OnCommand(int command);
    void OnSysCommand(WPARAM command);
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void OnTaskbarCreated();
    void OnClear();
    void OnHide();
    void OnKeepAwake();
    void OnAbout();
    void OnNotes();
    void OnPrintWindow();
    void EndMonitor();
    void EndWindow();
    void SaveAtExit();
    RECT LedRect() const;
    bool IsGaugeEnabled() const;

    const MonitorServices m_services;
    HINSTANCE m_module;
    HWND m_hWnd = nullptr;
    bool m_modal = false;
    int m_ledImage = 0;  // the LED image the last tick chose; image 0 until the first
    bool m_savedAtExit = false;
    bool m_showingExitNotice = false;  // hidden, ticks stopped, waiting for the balloon to go
};

}  // namespace voltrace
