// SPDX-License-Identifier: MIT
#include "tests/windows/shell/window_fixture.h"

#include "core/data_path_win32.h"

namespace voltrace {

// Builds a real dialog over scripted services and gives tests ways to drive it and read back its
// texts, requests and pixels. The request log and the shell's answer are static because Notify is
// a plain callback with no object pointer, so the whole process shares them and the fixture
// constructor resets them. Messages the fixture sends are handled before the call returns, while
// posted ones and pending paints wait for Pump.
std::vector<ShellRequest> RecordingShell::s_requests;
bool RecordingShell::s_answer = true;

std::vector<std::wstring> RecordingDebugOutput::s_lines;

BOOL WINAPI RecordingShell::Notify(DWORD message, PNOTIFYICONDATAA data)
{
    ShellRequest request{message,     data->hWnd,  data->uID,    data->uFlags, data->uCallbackMessage,
                         data->hIcon, data->szTip, data->cbSize, {},           {}};
    if (data->cbSize >= NOTIFYICONDATAA_V2_SIZE && (data->uFlags & NIF_INFO) != 0) {
        request.infoTitle = data->szInfoTitle;
        request.info = data->szInfo;
        request.infoFlags = data->dwInfoFlags;
    }
    s_requests.push_back(request);
    return s_answer ? TRUE : FALSE;
}

std::vector<ShellRequest> RecordingShell::Balloons()
{
    std::vector<ShellRequest> balloons;
    for (const ShellRequest& request : s_requests) {
        if ((request.flags & NIF_INFO) != 0) {
            balloons.push_back(request);
        }
    }
    return balloons;
}

void WINAPI RecordingDebugOutput::Output(LPCWSTR text)
{
    s_lines.emplace_back(text);
}

CCapture::CCapture(HWND window)
{
    ::UpdateWindow(window);
    RECT client{};
    ::GetClientRect(window, &client);
    m_width = client.right;
    m_height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDc = ::GetDC(window);
    HDC memory = ::CreateCompatibleDC(windowDc);
    HBITMAP bitmap = ::CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, m_width, m_height, windowDc, 0, 0, SRCCOPY);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // The pixels belong to the bitmap, so they are copied out before it is deleted. At 32 bits a
    // row needs no padding, so width times height covers them.
    m_pixels.assign(pixels, pixels + static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(window, windowDc);
}

COLORREF CCapture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return CLR_INVALID;
    }
    const std::uint32_t pixel = m_pixels[static_cast<std::size_t>(y) * m_width + x];
    // A DIB pixel is 0x00RRGGBB and a COLORREF is 0x00BBGGRR: 0x00FF8000 gives RGB(255, 128, 0).
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

WindowFixture::WindowFixture(BOOL(WINAPI* printDialog)(LPPRINTDLGA), bool shellAccepts)
{
    RegisterShellMessages();  // as the program does before it makes the window
    RecordingShell::s_requests.clear();
    RecordingShell::s_answer = shellAccepts;
    RecordingDebugOutput::s_lines.clear();
    m_power.steady = Discharging60();
    MonitorServices services{*m_store,
                             m_clock,
                             m_power,
                             m_keepAwake,
                             RecordingShell::Notify,
                             printDialog,
                             RecordingDebugOutput::Output,
                             WideFromUtf8(SettingsFile())};
    m_dialog = std::make_unique<CMonitorDlg>(services, ::GetModuleHandleW(nullptr));
    m_window = m_dialog->Create();
    // The timers are the tests' own: they send the ticks themselves.
    ::KillTimer(m_window, TIMER_STATUS_TICK);
    ::KillTimer(m_window, TIMER_HOVER_TICK);
    Pump();
}

WindowFixture::~WindowFixture()
{
    // The dialog goes first, while the store, clock and power source handed to it still exist.
    m_dialog.reset();
    Pump();
}

void WindowFixture::Tick(int count)
{
    for (int i = 0; i < count; ++i) {
        ::SendMessageW(m_window, WM_TIMER, TIMER_STATUS_TICK, 0);
    }
}

void WindowFixture::HoverTick()
{
    ::SendMessageW(m_window, WM_TIMER, TIMER_HOVER_TICK, 0);
}

std::string WindowFixture::Text(int controlId) const
{
    char text[256] = {};
    ::GetDlgItemTextA(m_window, controlId, text, sizeof(text));
    return text;
}

void WindowFixture::Pump()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // A handled message may have destroyed the window, and m_window keeps its old value then.
    if (m_window != nullptr && ::IsWindow(m_window)) {
        ::RedrawWindow(m_window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

PowerStatusRecord WindowFixture::Discharging60()
{
    PowerStatusRecord status;
    status.ACLineStatus = 0;
    status.BatteryFlag = 0;
    status.BatteryLifePercent = 60;
    // 5400 of 9000 seconds are 60 percent, in line with the charge above.
    status.BatteryLifeTime = 5400;
    status.BatteryFullLifeTime = 9000;
    return status;
}

TextMeasure MeasureInFontOf(HWND control, const std::string& text)
{
    HDC dc = ::GetDC(control);
    const HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    char face[LF_FACESIZE] = {};
    ::GetTextFaceA(dc, sizeof(face), face);
    ::SelectObject(dc, previous);
    ::ReleaseDC(control, dc);
    return {static_cast<int>(size.cx), face};
}

}  // namespace voltrace
