// SPDX-License-Identifier: MIT
#include "windows/controls/gauge_ctrl.h"

#include "core/gauge_geometry.h"
#include "windows/controls/gdi_paint.h"

#include <commctrl.h>

namespace voltrace {

namespace {

// Takes over the painting of a progress bar through a window subclass and leaves its other
// messages to the control. Attach stores the object's address with the window, so the object must
// stay in place while attached; the destructor removes the subclass again. A paint reads position
// and range from the control at that moment, so only the colour state is kept here.
constexpr UINT_PTR GAUGE_SUBCLASS_ID = 1007;

}  // namespace

CGaugeCtrl::CGaugeCtrl() : m_colorState(GAUGE_INITIAL_COLOR_STATE) {}

CGaugeCtrl::~CGaugeCtrl()
{
    if (m_hWnd != nullptr) {
        ::RemoveWindowSubclass(m_hWnd, SubclassProc, GAUGE_SUBCLASS_ID);
    }
}

void CGaugeCtrl::Attach(HWND control)
{
    m_hWnd = control;
    ::SetWindowSubclass(control, SubclassProc, GAUGE_SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(this));
}

void CGaugeCtrl::SetColorState(int state)
{
    if (state == m_colorState) {
        return;
    }
    m_colorState = state;
    // Before Attach the state is only stored and shows in the first paint.
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

bool CGaugeCtrl::DrawsOwnBorder() const
{
    RECT window{};
    RECT client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    return window.right - window.left == client.right && window.bottom - window.top == client.bottom;
}

void CGaugeCtrl::Paint(HDC dc) const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (DrawsOwnBorder()) {
        // The template's border, in the colour the system draws window borders with.
        ::FrameRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOWFRAME));
        ::InflateRect(&client, -1, -1);
        if (client.right <= client.left || client.bottom <= client.top) {
            return;
        }
    }
    const auto position = static_cast<std::int32_t>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0));
    PBRANGE range{};
    ::SendMessageW(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    const std::int32_t height = client.bottom - client.top;
    const std::int32_t bar = GaugeBarHeight(position, range.iLow, range.iHigh, height);
    // Above the bar the light trough of a progress bar shows, so a shrinking bar leaves
    // nothing behind.
    const RECT above{client.left, client.top, client.right, client.bottom - bar};
    FillOpaque(dc, above, ::GetSysColor(COLOR_WINDOW));
    const RECT filled{client.left, client.bottom - bar, client.right, client.bottom};
    FillOpaque(dc, filled, ToColorRef(GaugeBarColor(m_colorState)));
}

LRESULT CALLBACK CGaugeCtrl::SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR /*id*/, DWORD_PTR self)
{
    auto* gauge = reinterpret_cast<CGaugeCtrl*>(self);
    switch (message) {
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // BeginPaint also validates the update region; without it WM_PAINT would keep coming.
        HDC dc = ::BeginPaint(hWnd, &paint);
        gauge->Paint(dc);
        ::EndPaint(hWnd, &paint);
        return 0;
    }
    // The sender supplies the context here, so no BeginPaint is needed.
    case WM_PRINTCLIENT: gauge->Paint(reinterpret_cast<HDC>(wParam)); return 0;
    default: break;
    }
    return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

}  // namespace voltrace
