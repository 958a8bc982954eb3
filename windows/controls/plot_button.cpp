// SPDX-License-Identifier: MIT
#include "windows/controls/plot_button.h"

#include "core/curve_layout.h"
#include "windows/controls/gdi_paint.h"

#include <commctrl.h>
#include <windowsx.h>

namespace voltrace {

namespace {

// Paints the store's curves into an owner-drawn button and tracks the pointer for the hover
// readout. Paint works in layers, each over the last: background, grid, crosshair, curves, labels,
// frame. Pointer messages reach the CHoverState base through the subclass procedure, and
// RefreshHover later turns a changed position into a repaint. The buffers below are static and
// shared by every CPlotButton, so two paints must not overlap.
constexpr UINT_PTR PLOT_SUBCLASS_ID = 1010;

// Working buffers of the paint: the paint allocates nothing but its pens. Only the
// window's one thread paints.
CurveLayout s_layout;  // the curves of the latest paint, reused while they stay
POINT s_runPoints[SAMPLES_PER_CURVE];

// A line from (x0, y0) to (x1, y1), its end point not painted, in a new pen.
void DrawLine(HDC dc, int style, int width, COLORREF color, int x0, int y0, int x1, int y1)
{
    HPEN pen = ::CreatePen(style, width, color);
    HGDIOBJ previous = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
    ::SelectObject(dc, previous);
    ::DeleteObject(pen);
}

}  // namespace

CPlotButton::CPlotButton(const CProfileStore& store) : m_store(store) {}

CPlotButton::~CPlotButton()
{
    if (m_hWnd != nullptr) {
        ::RemoveWindowSubclass(m_hWnd, SubclassProc, PLOT_SUBCLASS_ID);
    }
}

void CPlotButton::Attach(HWND button)
{
    m_hWnd = button;
    ::SetWindowSubclass(button, SubclassProc, PLOT_SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(this));
}

PixelRect CPlotButton::ClientRect() const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    return ToPixelRect(client);
}

void CPlotButton::DrawItem(const DRAWITEMSTRUCT& item) const
{
    Paint(item.hDC);
}

void CPlotButton::Paint(HDC dc) const
{
    const bool printing = HasPrintingMark(dc);
    const COLORREF background = printing ? ::GetSysColor(COLOR_WINDOW) : ToColorRef(PLOT_SCREEN_BACKGROUND);
    const PixelRect client = ClientRect();
    FillOpaque(dc, ToRect(client.Shrunk(1)), background);

    const PixelRect area = PlotArea(client);
    LayOutCurves(m_store, area, s_layout);
    const CurveLayout& layout = s_layout;
    const int n = layout.n;
    if (n > 0) {
        std::int32_t gridXs[PLOT_GRID_LINE_COUNT];
        const int lines = GridLineXs(area, n, gridXs);
        HPEN grid = ::CreatePen(PS_DOT, 1, ToColorRef(PLOT_GRID_COLOR));
        HGDIOBJ previous = ::SelectObject(dc, grid);
        for (int i = 0; i < lines; ++i) {
            ::MoveToEx(dc, gridXs[i], area.top + 1, nullptr);
            ::LineTo(dc, gridXs[i], area.bottom - 1);
        }
        ::SelectObject(dc, previous);
        ::DeleteObject(grid);
    }

    DrawHover(dc, false);  // the crosshair lies under the curves

    const int penWidth = printing ? PLOT_PRINT_PEN_WIDTH : PLOT_SCREEN_PEN_WIDTH;
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int r = 0; r < layout.runCount[curve]; ++r) {
            const PlotRun& run = layout.runs[curve][r];
            for (int i = 0; i < run.count; ++i) {
                const PixelPoint& point = layout.points[curve][run.first + i];
                s_runPoints[i] = POINT{point.x, point.y};
            }
            RgbColor color;
            RunColor(curve, run.state, color);
            HPEN pen = ::CreatePen(PS_SOLID, penWidth, ToColorRef(color));
            HGDIOBJ previous = ::SelectObject(dc, pen);
            ::Polyline(dc, s_runPoints, run.count);
            ::SelectObject(dc, previous);
            ::DeleteObject(pen);
        }
    }

    DrawHover(dc, true);  // the labels lie over the curves

    // A sunken frame on the outermost pixels: dark top and left, light right and bottom.
    const COLORREF dark = ToColorRef(PLOT_FRAME_DARK);
    const COLORREF light = ToColorRef(PLOT_FRAME_LIGHT);
    FillOpaque(dc, RECT{client.left, client.top, client.right - 1, client.top + 1}, dark);
    FillOpaque(dc, RECT{client.left, client.top, client.left + 1, client.bottom - 1}, dark);
    FillOpaque(dc, RECT{client.right - 1, client.top, client.right, client.bottom}, light);
    FillOpaque(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, light);
}

void CPlotButton::DrawHover(HDC dc, bool labels) const
{
    const PixelRect client = ClientRect();
    if (!m_hover.CrosshairShown(client)) {
        return;
    }
    const PixelPoint cross = m_hover.CrossPos();
    if (!labels) {
        const COLORREF green = ToColorRef(CROSSHAIR_COLOR);
        DrawLine(dc, PS_DOT, 1, green, cross.x, client.top, cross.x, client.bottom);
        DrawLine(dc, PS_DOT, 1, green, client.left, cross.y, client.right, cross.y);
        return;
    }
    // The labels take the context's text colour and its background, which the plot's
    // opaque fill left at the plot background.
    HGDIOBJ previousFont = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    HoverLabel label;
    constexpr UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (PercentLabel(client, cross, label)) {
        RECT box = ToRect(label.box);
        ::DrawTextA(dc, label.text, -1, &box, format);
    }
    if (TimeLabel(client, cross, label)) {
        RECT box = ToRect(label.box);
        ::DrawTextA(dc, label.text, -1, &box, format);
    }
    ::SelectObject(dc, previousFont);
}

bool CPlotButton::RefreshHover()
{
    if (!m_hover.TakeOverChange()) {
        return false;
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return m_hover.PointerInside();
}

LRESULT CALLBACK CPlotButton::SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR /*id*/, DWORD_PTR self)
{
    auto* plot = reinterpret_cast<CPlotButton*>(self);
    switch (message) {
    case WM_MOUSEMOVE: {
        const PixelPoint pointer{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        plot->m_hover.OnMouseMove(pointer, [hWnd] {
            TRACKMOUSEEVENT request{};
            request.cbSize = sizeof(request);
            request.dwFlags = TME_LEAVE;
            request.hwndTrack = hWnd;
            request.dwHoverTime = 1;
            return ::_TrackMouseEvent(&request) != FALSE;
        });
        break;  // and on to the button's own handling
    }
    case WM_MOUSELEAVE: plot->m_hover.OnMouseLeave(); return 0;
    case WM_ERASEBKGND: return 1;  // every paint covers the whole control
    default: break;
    }
    return ::DefSubclassProc(hWnd, message, wParam, lParam);
}

}  // namespace voltrace
