// SPDX-License-Identifier: MIT
// Window printing without a printer: the page mapping on a context, the window's picture
// with the printing mark, and a cancelled print dialog.

#include "tests/windows/shell/window_fixture.h"

#include "core/plot_geometry.h"
#include "windows/controls/gdi_paint.h"
#include "windows/print/window_printer.h"

#include <gtest/gtest.h>

namespace voltrace {
namespace {

TEST(PrintMappingTest, WindowLandsOneInchInAndKeepsItsProportions)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    // 600 dots an inch, a printable area of 4800 x 6300, physical offsets of 150.
    const PrinterPageMetrics page{4800, 6300, 150, 150, 600, 600};
    ApplyWindowMapping(dc, page, 500, 400);
    POINT corners[2] = {{0, 0}, {500, 400}};
    ::LPtoDP(dc, corners, 2);
    EXPECT_EQ(corners[0].x, 750);
    EXPECT_EQ(corners[0].y, 750);
    EXPECT_EQ(corners[1].x, 750 + 3300);
    // The other side follows the context's own pixel aspect, square on a printer and
    // nearly so on this memory context.
    EXPECT_NEAR(corners[1].y, 750 + 2640, 2640 / 100);
    // A window taller in proportion is limited by the height and ends at the bottom edge.
    ApplyWindowMapping(dc, page, 100, 400);
    POINT bottom{100, 400};
    ::LPtoDP(dc, &bottom, 1);
    EXPECT_EQ(bottom.y, 6300);
    EXPECT_NEAR(bottom.x, 750 + 5550 / 4, 5550 / 4 / 100);
    ::DeleteDC(dc);
}

BOOL WINAPI CancelledPrintDialog(LPPRINTDLGA record)
{
    ++*reinterpret_cast<int*>(record->lCustData);
    return FALSE;
}

TEST(PrintWindowTest, CancelPrintsNothing)
{
    PRINTDLGA record{};
    record.lStructSize = sizeof(record);
    int asked = 0;
    record.lCustData = reinterpret_cast<LPARAM>(&asked);
    bool painted = false;
    PrintWindowOnePage(record, CancelledPrintDialog, nullptr, [&](HDC) { painted = true; });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(painted);
}

TEST(PrintWindowTest, PictureHasFrameCaptionAndControlsThroughTheirOwnPaint)
{
    WindowFixture window;
    window.Tick();
    window.Pump();
    RECT windowRect{};
    ::GetWindowRect(window.m_window, &windowRect);
    const int width = windowRect.right - windowRect.left;
    const int height = windowRect.bottom - windowRect.top;
    // Twice the size, as a printer's mapping would enlarge it.
    constexpr int SCALE = 2;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width * SCALE, -height * SCALE, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(dc, bitmap);
    ::SetMapMode(dc, MM_ISOTROPIC);
    ::SetWindowExtEx(dc, width, height, nullptr);
    ::SetViewportExtEx(dc, width * SCALE, height * SCALE, nullptr);
    SetPrintingMark(dc, true);
    window.m_dialog->PaintWindowPicture(dc);
    SetPrintingMark(dc, false);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    auto at = [&](int x, int y) {
        const std::uint32_t v = pixels[(y * SCALE) * (width * SCALE) + x * SCALE];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    };

    auto placeOf = [&](int id) {
        RECT rect{};
        ::GetWindowRect(::GetDlgItem(window.m_window, id), &rect);
        ::OffsetRect(&rect, -windowRect.left, -windowRect.top);
        return rect;
    };
    // The plot in its printing background, the gauge's bar in its colour, the caption bar.
    const RECT plot = placeOf(1010);
    EXPECT_EQ(at(plot.left + 10, (plot.top + plot.bottom) / 2), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(at(plot.left, plot.top), RGB(0, 0, 0));
    const RECT gauge = placeOf(1007);
    EXPECT_EQ(at((gauge.left + gauge.right) / 2, gauge.bottom - 3), RGB(0, 0, 255));
    EXPECT_EQ(at(width / 2, ::GetSystemMetrics(SM_CYFRAME) + 2), ::GetSysColor(COLOR_ACTIVECAPTION));
    // The screen's plot is left in its own colours.
    ::InvalidateRect(::GetDlgItem(window.m_window, 1010), nullptr, FALSE);
    const CCapture onScreen(::GetDlgItem(window.m_window, 1010));
    EXPECT_EQ(onScreen.At(10, onScreen.Height() / 2), RGB(80, 128, 176));

    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace voltrace
