// SPDX-License-Identifier: MIT
#include "windows/shell/monitor_dlg.h"

#include "core/status_decode.h"
#include "res/resources.h"
#include "res/template_102.h"
#include "windows/controls/gdi_paint.h"
#include "windows/print/window_picture.h"
#include "windows/print/window_printer.h"
#include "windows/shell/dialog_builder.h"
#include "windows/shell/info_dialogs.h"

#include <commctrl.h>

#include <array>
#include <string>

namespace voltrace {

// Runs the battery monitor's main window and connects its controls, tray icon, timers and
// printing. DialogProc finds the object behind the window and OnMessage routes each message; the
// one-second timer takes a status from m_monitor and ApplyStatus spreads it over the controls, the
// tray tip, the plot and the LED. RegisterShellMessages has to run before the window is created,
// because OnInitDialog gives g_trayMessage to the tray icon and OnMessage compares against it.
// EndMonitor closes the window in the way that fits how it was opened, through DoModal or Create.
UINT g_trayMessage = 0;

namespace {

// Zero until RegisterShellMessages runs or if registration fails; OnMessage tests for that, so an
// ordinary message numbered 0 is not mistaken for it.
UINT s_taskbarCreated = 0;

// The system menu's items that the window gives up: Maximize and Size, by position.
constexpr UINT SYSTEM_MENU_MAXIMIZE_POSITION = 4;
constexpr UINT SYSTEM_MENU_SIZE_POSITION = 2;
// Counted after Maximize and Size have been removed, not in the untouched menu.
constexpr UINT SYSTEM_MENU_TRAY_POSITION = 3;

const CDialogTemplateBuffer& MainWindowTemplate()
{
    static const CDialogTemplateBuffer s_template(TEMPLATE_102, MainWindowStyle());
    return s_template;
}

}  // namespace

void RegisterShellMessages()
{
    // Windows returns the same number for the same string to every program in the session, so a
    // second instance that registers this name can address the running window with it.
    g_trayMessage = ::RegisterWindowMessageA("SystemTrayMessage");
    s_taskbarCreated = ::RegisterWindowMessageA("TaskbarCreated");
}

CMonitorDlg::CMonitorDlg(const MonitorServices& services, HINSTANCE module)
    : m_hIcon(::LoadIconW(module, MAKEINTRESOURCEW(IDI_VOLTRACE))), m_tray(services.trayNotify),
      m_saveWarning(services.store.m_dataPath, m_tray, services.debugOutput),
      m_warnSettings(services.settingsPath, services.debugOutput),
      m_batteryWarner(m_tray, services.debugOutput), m_plot(services.store),
      m_recorder(services.store, services.clock),
      m_monitor(services.powerSource, services.keepAwake, m_recorder), m_services(services), m_module(module)
{
}

CMonitorDlg::~CMonitorDlg()
{
    // DialogBoxIndirectParam destroys a modal window itself, so only one made by Create is
    // destroyed here. Its WM_NCDESTROY resets m_hWnd while the object still exists.
    if (m_hWnd != nullptr && !m_modal) {
        ::DestroyWindow(m_hWnd);
    }
}

INT_PTR CMonitorDlg::DoModal()
{
    // Set before the window exists, as EndMonitor relies on it for choosing between EndDialog and
    // DestroyWindow.
    m_modal = true;
    return ::DialogBoxIndirectParamW(m_module, MainWindowTemplate().Get(), nullptr, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
}

HWND CMonitorDlg::Create()
{
    m_modal = false;
    return ::CreateDialogIndirectParamW(m_module, MainWindowTemplate().Get(), nullptr, DialogProc,
                                        reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CMonitorDlg::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The object's address arrives as the creation parameter and is stored in the window,
        // where the later messages find it.
        auto* self = reinterpret_cast<CMonitorDlg*>(lParam);
        ::SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        self->m_hWnd = hWnd;
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<CMonitorDlg*>(::GetWindowLongPtrW(hWnd, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet; they
    // get the default processing.
    if (self == nullptr) {
        return FALSE;
    }
    const INT_PTR result = self->OnMessage(message, wParam, lParam);
    // This is the window's last message. The handle is cleared after OnMessage has run, which
    // still uses it, and the destructor then sees that no window is left.
    if (message == WM_NCDESTROY) {
        self->m_hWnd = nullptr;
    }
    return result;
}

INT_PTR CMonitorDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_trayMessage != 0 && message == g_trayMessage) {
        ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, OnTrayNotify(wParam, lParam));
        return TRUE;
    }
    if (s_taskbarCreated != 0 && message == s_taskbarCreated) {
        OnTaskbarCreated();
        return FALSE;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == IDM_MINIMIZE_TO_TRAY) {
            OnSysCommand(wParam);
            return TRUE;
        }
        return FALSE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_TIMER: OnTimer(wParam); return FALSE;  // and on to the default processing
    case WM_DRAWITEM:
        if (wParam == static_cast<WPARAM>(IDC_PLOT)) {
            m_plot.DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORSTATIC: {
        const auto control = reinterpret_cast<HWND>(lParam);
        const auto dc = reinterpret_cast<HDC>(wParam);
        if (control == m_powerSourceLabel.Hwnd()) {
            return reinterpret_cast<INT_PTR>(m_powerSourceLabel.OnCtlColor(dc));
        }
        if (control == m_ledAnchor.Hwnd()) {
            return reinterpret_cast<INT_PTR>(m_ledAnchor.OnCtlColor(dc));
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
            OnCommand(LOWORD(wParam));
        }
        return TRUE;
    case WM_QUERYENDSESSION: ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE); return TRUE;
    case WM_ENDSESSION:
        // The session ends without Escape: the store is saved now, once, as at exit.
        if (wParam != FALSE) {
            SaveAtExit();
        }
        return TRUE;
    case WM_DESTROY: m_tray.DeleteIcon(); return FALSE;
    default: break;
    }
    return FALSE;
}

BOOL CMonitorDlg::OnInitDialog()
{
    AttachMenuKeepingClientSize(m_hWnd, BuildMenuBar(MENU_138));
    // The life times' labels may take room that their values never draw on.
    const std::array<std::string, 3> lifeTimeTexts = WidestLifeTimeTexts();
    const StaticTexts laterTexts[] = {{IDC_LIFE_REMAINING_TEXT, lifeTimeTexts},
                                      {IDC_LIFE_EXPECTED_TEXT, lifeTimeTexts}};
    WidenStaticsToFitText(m_hWnd, laterTexts);

    // Control binding.
    m_keepAwakeCheck = ::GetDlgItem(m_hWnd, IDC_KEEP_AWAKE);
    m_powerSourceLabel.Attach(::GetDlgItem(m_hWnd, IDC_POWER_SOURCE_TEXT));
    m_plot.Attach(::GetDlgItem(m_hWnd, IDC_PLOT));
    m_ledAnchor.Attach(::GetDlgItem(m_hWnd, IDC_LED_ANCHOR));
    m_gauge.Attach(::GetDlgItem(m_hWnd, IDC_GAUGE));

    if (HMENU systemMenu = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::RemoveMenu(systemMenu, SYSTEM_MENU_MAXIMIZE_POSITION, MF_BYPOSITION);
        ::RemoveMenu(systemMenu, SYSTEM_MENU_SIZE_POSITION, MF_BYPOSITION);
        ::InsertMenuA(systemMenu, SYSTEM_MENU_TRAY_POSITION, MF_BYPOSITION | MF_STRING, IDM_MINIMIZE_TO_TRAY,
                      "Minimize to System Tray");
    }
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    ::SendMessageW(m_gauge.Hwnd(), PBM_SETRANGE32, 0, 100);
    ::SendMessageW(m_gauge.Hwnd(), PBM_SETSTEP, 1, 0);

    m_ledImages.Create(m_module);

    // The record first, then the one add with the first tip ("Tavvy").
    m_tray.SetCallbackMessage(g_trayMessage);
    m_tray.SetIcon(m_hIcon);
    m_tray.m_ownerWnd = m_hWnd;
    m_tray.m_rules.AddAtStart();

    m_monitor.SetKeepAwake(false);

    ::SetTimer(m_hWnd, TIMER_STATUS_TICK, 1000, nullptr);
    ::SetTimer(m_hWnd, TIMER_HOVER_TICK, 100, nullptr);
    if (m_onCreated) {
        m_onCreated(m_hWnd);
    }
    return TRUE;
}

void CMonitorDlg::OnTimer(UINT_PTR timerId)
{
    if (m_showingExitNotice && timerId != TIMER_EXIT_NOTICE) {
        return;  // after the exit-time save nothing more is recorded
    }
    if (timerId == TIMER_STATUS_TICK) {
        const StatusValue& value = m_monitor.OnSecondTick();
        ApplyStatus(value);
        // Every successful read, and only such a read, sets the tray tip.
        m_warnSettings.Refresh();
        m_batteryWarner.OnReading(m_warnSettings.Settings(), m_monitor.m_powerStatus, value.setTrayTip);
    } else if (timerId == TIMER_HOVER_TICK) {
        m_plot.RefreshHover();
    } else if (timerId == TIMER_EXIT_NOTICE) {
        ::KillTimer(m_hWnd, TIMER_EXIT_NOTICE);
        EndWindow();
    }
}

// The anchor control only marks a place. Its client rectangle is mapped into the dialog's client
// coordinates, which OnPaint, ApplyStatus and the printed picture all use.
RECT CMonitorDlg::LedRect() const
{
    RECT rect{};
    ::GetClientRect(m_ledAnchor.Hwnd(), &rect);
    ::MapWindowPoints(m_ledAnchor.Hwnd(), m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void CMonitorDlg::OnPaint()
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (::IsIconic(m_hWnd)) {
        ::SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // Centres the icon with rounding: a client area 37 wide and an icon 32 wide give (37 - 32
        // + 1) / 2 = 3.
        const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
        ::DrawIcon(dc, x, y, m_hIcon);
    } else {
        // The dialog's own background is erased by BeginPaint; the LED goes over it.
        const RECT led = LedRect();
        m_ledImages.Draw(dc, led.left, led.top, m_ledImage);
    }
    ::EndPaint(m_hWnd, &paint);
}

void CMonitorDlg::OnCommand(int command)
{
    switch (command) {
    case IDOK:
    case IDCANCEL: EndMonitor(); break;  // Escape and Close; Enter goes to the default button
    case ID_PLOT_CLEAR: OnClear(); break;
    case ID_PRINT_WINDOW: OnPrintWindow(); break;
    case ID_WINDOW_HIDE: OnHide(); break;
    case ID_HELP_NOTES: OnNotes(); break;
    case ID_HELP_ABOUT: OnAbout(); break;
    case IDC_KEEP_AWAKE: OnKeepAwake(); break;
    default: break;  // the default button 1001 takes Enter and does nothing
    }
}

void CMonitorDlg::EndMonitor()
{
    if (m_showingExitNotice) {
        EndWindow();
        return;
    }
    SaveAtExit();
    if (m_showingExitNotice) {
        // The balloon goes with the icon: the window leaves the screen and ends once the
        // balloon has had its time (or the user clicked it away).
        ::KillTimer(m_hWnd, TIMER_STATUS_TICK);
        ::KillTimer(m_hWnd, TIMER_HOVER_TICK);
        ::ShowWindow(m_hWnd, SW_HIDE);
        ::SetTimer(m_hWnd, TIMER_EXIT_NOTICE, BALLOON_TIMEOUT_MS, nullptr);
        return;
    }
    EndWindow();
}

void CMonitorDlg::SaveAtExit()
{
    // The exit-time save, made while the icon is still there to tell that it failed.
    if (m_savedAtExit) {
        return;
    }
    m_savedAtExit = true;
    const SaveResult saved = m_services.store.SaveAtExit();
    m_showingExitNotice = m_saveWarning.Report(saved, ::GetLastError(), SaveMoment::AtExit);
}

void CMonitorDlg::EndWindow()
{
    if (m_modal) {
        ::EndDialog(m_hWnd, IDCANCEL);
    } else {
        ::DestroyWindow(m_hWnd);
    }
}

void CMonitorDlg::OnSysCommand(WPARAM /*command*/)
{
    HideToTray();
}

void CMonitorDlg::HideToTray()
{
    // Without an icon nothing could bring a hidden window back: it is minimised instead.
    const TrayHide hide = HideForTrayHost(m_tray.m_rules.Added());
    ::ShowWindow(m_hWnd, hide == TrayHide::Hide ? SW_HIDE : SW_MINIMIZE);
}

LRESULT CMonitorDlg::OnTrayNotify(WPARAM /*wParam*/, LPARAM lParam)
{
    if (m_showingExitNotice) {
        // The window is on its way out: nothing brings it back, and the balloon's end ends it.
        const UINT event = LOWORD(lParam);
        if (event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONUSERCLICK || event == NIN_BALLOONHIDE) {
            EndWindow();
        }
        return 0;
    }
    switch (RestoreForActivation(LOWORD(lParam) == WM_LBUTTONDBLCLK, ::IsIconic(m_hWnd) != FALSE)) {
    case TrayRestore::Nothing: break;
    case TrayRestore::ShowNormal: ::ShowWindow(m_hWnd, SW_SHOWNORMAL); break;
    case TrayRestore::ShowNormalAndActivate:
        ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
        ::BringWindowToTop(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        ::SetFocus(m_hWnd);
        ::SetForegroundWindow(m_hWnd);
        break;
    }
    return 0;
}

void CMonitorDlg::OnTaskbarCreated()
{
    // A restarted shell holds no icon of ours: it is added again, with the current tip.
    m_tray.m_rules.OnHostRestarted();
}

void CMonitorDlg::OnClear()
{
    m_services.store.ResetToDefaults();
}

void CMonitorDlg::OnHide()
{
    HideToTray();
}

void CMonitorDlg::OnKeepAwake()
{
    // An automatic check box has already changed its mark when the click arrives, so this reads
    // the new state.
    m_monitor.SetKeepAwake(::SendMessageW(m_keepAwakeCheck, BM_GETCHECK, 0, 0) != BST_UNCHECKED);
}

void CMonitorDlg::OnAbout()
{
    RunAboutDialog(m_module, m_hWnd);
}

void CMonitorDlg::OnNotes()
{
    RunNotesDialog(m_module, m_hWnd);
}

void CMonitorDlg::OnPrintWindow()
{
    // The record is a member, so the printer chosen earlier is still in it next time; the fields
    // set here are filled in afresh for each call.
    m_printDlg.lStructSize = sizeof(PRINTDLGA);  // the record of this 64-bit build
    m_printDlg.hwndOwner = m_hWnd;
    // Asks the dialog for a printer context, which PrintWindowOnePage takes over and deletes.
    m_printDlg.Flags = PD_RETURNDC;
    m_printDlg.nFromPage = 1;
    m_printDlg.nToPage = 1;
    PrintWindowOnePage(m_printDlg, m_services.printDialog, m_hWnd,
                       [this](HDC dc) { PaintWindowPicture(dc); });
}

void CMonitorDlg::PaintWindowPicture(HDC dc) const
{
    // Returning true means the child is finished. The gauge and the plot paint themselves; false
    // leaves the other children to the generic paint.
    PaintWindowWithChildren(dc, m_hWnd, [this](HWND child, HDC childDc) {
        if (child == m_gauge.Hwnd()) {
            m_gauge.Paint(childDc);
            return true;
        }
        if (child == m_plot.Hwnd()) {
            m_plot.Paint(childDc);
            return true;
        }
        if (child == m_ledAnchor.Hwnd()) {
            return true;  // hidden: only its place is used
        }
        return false;
    });
    // The LED over the client area, as the window's own paint puts it: composed over the
    // window's background in memory first, so that the printer gets a plain bitmap.
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    // Relative to the client area, so the StretchBlt below adds the client area's offset within
    // the window: an offset of 4,50 and an LED at 20,30 give 24,80.
    const RECT led = LedRect();
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, LED_IMAGE_SIZE, LED_IMAGE_SIZE);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    FillOpaque(memory, RECT{0, 0, LED_IMAGE_SIZE, LED_IMAGE_SIZE}, ::GetSysColor(COLOR_BTNFACE));
    m_ledImages.Draw(memory, 0, 0, m_ledImage);
    ::StretchBlt(dc, origin.x - window.left + led.left, origin.y - window.top + led.top, LED_IMAGE_SIZE,
                 LED_IMAGE_SIZE, memory, 0, 0, LED_IMAGE_SIZE, LED_IMAGE_SIZE, SRCCOPY);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

void CMonitorDlg::ApplyStatus(const StatusValue& value)
{
    ::SetDlgItemTextA(m_hWnd, IDC_POWER_SOURCE_TEXT, value.powerSource.c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_BATTERY_FLAG_TEXT, value.batteryFlag.c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_PERCENT_TEXT, value.percent.c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_LIFE_REMAINING_TEXT, value.remaining.c_str());
    ::SetDlgItemTextA(m_hWnd, IDC_LIFE_EXPECTED_TEXT, value.expected.c_str());
    if (IsGaugeEnabled() != value.gaugeEnabled) {
        ::EnableWindow(m_gauge.Hwnd(), value.gaugeEnabled ? TRUE : FALSE);
    }
    // The progress control keeps the position inside its range: 255 stands at 100.
    ::SendMessageW(m_gauge.Hwnd(), PBM_SETPOS, static_cast<WPARAM>(value.gaugePosition), 0);
    m_gauge.SetColorState(value.gaugeColorState);
    if (value.setTrayTip) {
        m_tray.SetTip(value.trayTip.c_str());
    }
    if (value.repaintPlot) {
        ::InvalidateRect(m_plot.Hwnd(), nullptr, FALSE);
    }
    // The LED's place is repainted every tick, so that it blinks.
    m_ledImage = value.ledImage;
    const RECT led = LedRect();
    ::InvalidateRect(m_hWnd, &led, FALSE);
    // The save comes last, as the tick's own last step.
    if (value.saveDue) {
        const SaveResult saved = m_services.store.SaveNow();
        m_saveWarning.Report(saved, ::GetLastError(), SaveMoment::Running);
    }
}

bool CMonitorDlg::IsGaugeEnabled() const
{
    // Asks the control itself, so there is no separate copy of the state to keep in step.
    return ::IsWindowEnabled(m_gauge.Hwnd()) != FALSE;
}

}  // namespace voltrace
