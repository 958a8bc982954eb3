// SPDX-License-Identifier: MIT
#pragma once

// The real main window, made without a loop of its own on a scripted power source, a
// recording keep-awake request, a recording tray and a store of its own in a temporary
// folder. Tests drive it with window messages and read back texts and pixels.

#include "core/profile_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/profile_store_fixture.h"
#include "windows/shell/monitor_dlg.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace voltrace {

// One Shell_NotifyIcon request as the shell received it.
struct ShellRequest {
    DWORD message;
    HWND owner;
    UINT id;
    UINT flags;
    UINT callback;
    HICON icon;
    std::string tip;
    DWORD size;  // the record's cbSize
    // The balloon, where the record is large enough to carry one and NIF_INFO is set.
    std::string infoTitle;
    std::string info;
    DWORD infoFlags = 0;
};

// The shell's side: records every request and answers with m_shellAnswers.
struct RecordingShell {
    static BOOL WINAPI Notify(DWORD message, PNOTIFYICONDATAA data);
    static std::vector<ShellRequest> s_requests;
    // The requests that carried a balloon (NIF_INFO), in order.
    static std::vector<ShellRequest> Balloons();
    static bool s_answer;
};

// The debugger output: records every line.
struct RecordingDebugOutput {
    static void WINAPI Output(LPCWSTR text);
    static std::vector<std::wstring> s_lines;
};

// Pixels of a window's client area, captured with BitBlt from its window DC after any
// pending paint has been done.
class CCapture {
public:
    explicit CCapture(HWND window);
    COLORREF At(int x, int y) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

// A text's width on one line in a control's font, and the font's face.
struct TextMeasure {
    int width;
    std::string face;
};
TextMeasure MeasureInFontOf(HWND control, const std::string& text);

struct WindowFixture {
    // printDialog is the print dialog the window uses: none unless a test asks for one.
    // shellAccepts is the notification area's answer to every request.
    explicit WindowFixture(BOOL(WINAPI* printDialog)(LPPRINTDLGA) = nullptr, bool shellAccepts = true);
    ~WindowFixture();

    void Tick(int count = 1);  // WM_TIMER 1, as the timer delivers it
    void HoverTick();          // WM_TIMER 2
    std::string Text(int controlId) const;
    HWND Item(int controlId) const { return ::GetDlgItem(m_window, controlId); }
    void Pump();  // handles what is posted, paints what is invalid

    static PowerStatusRecord Discharging60();
    // The window's battery warning settings file, in the test's folder: none until a test
    // writes it.
    std::string SettingsFile() const { return m_folder.File("voltrace.ini"); }

    TestProfileStore m_store;  // on Voltrace.dat in the test's folder
    FakeClock& m_clock = m_store.Clock();
    const TempDir& m_folder = m_store.Dir();  // removed with everything in it at the end
    ScriptedPowerSource m_power;
    RecordingKeepAwake m_keepAwake;
    std::unique_ptr<CMonitorDlg> m_dialog;
    HWND m_window = nullptr;
};

}  // namespace voltrace
