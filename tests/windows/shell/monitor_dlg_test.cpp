// SPDX-License-Identifier: MIT
// The main window driven through its messages: the template's layout, the status tick's
// texts, the gauge's, LED's and plot's pixels, Keep Awake, the commands and the data file.

#include "tests/windows/shell/window_fixture.h"

#include "core/gauge_geometry.h"
#include "core/hover_readout.h"
#include "core/plot_geometry.h"
#include "core/status_decode.h"
#include "res/template_102.h"
#include "tests/support/status_tick_walk.h"
#include "windows/controls/gdi_paint.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace voltrace {
namespace {

// As the dialog manager converts a control's place: the corner and the size each on its own.
RECT DialogUnitsToPixels(HWND dialog, int x, int y, int cx, int cy)
{
    // MapDialogRect scales each of the four numbers separately, so right and bottom can carry a
    // size here instead of an edge. With 6 pixels to 4 units, x 3 and cx 3 each round from 4.5 to
    // 5 and the right edge is 10; converting the edge 6 directly would give 9.
    RECT corner{x, y, cx, cy};
    ::MapDialogRect(dialog, &corner);
    return {corner.left, corner.top, corner.left + corner.right, corner.top + corner.bottom};
}

// Takes the screen rectangle and maps its two corners into the dialog's client coordinates, the
// same space DialogUnitsToPixels answers in. Right and bottom stay exclusive, so the last pixel
// inside is at right - 1.
RECT ChildRect(HWND dialog, HWND child)
{
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Looks the item up by its position, not its command id, since a popup such as "&Help" has no id
// to ask for. The ampersand of the shortcut letter stays in the text.
std::string MenuText(HMENU menu, UINT position)
{
    char text[64] = {};
    ::GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
    return text;
}

// Lets the colours of the core code be compared with what GDI returns. COLORREF keeps red in the
// lowest byte, so going through RGB avoids any dependence on the order of the struct's fields.
COLORREF ToRef(RgbColor color)
{
    return RGB(color.red, color.green, color.blue);
}

// Joins the test framework's base with the window fixture, so each test gets a window of its own
// and can reach m_window, m_dialog, m_store, m_power and the others as plain members.
class MonitorDlgTest : public ::testing::Test, public WindowFixture {};

TEST_F(MonitorDlgTest, WindowIsBuiltFromTemplate102WithMenu138)
{
    char title[128] = {};
    ::GetWindowTextA(m_window, title, sizeof(title));
    EXPECT_STREQ(title, TEMPLATE_102.caption);
    EXPECT_TRUE(::IsWindowVisible(m_window));

    // The client area keeps the template's size although the menu bar came afterwards.
    RECT client{};
    ::GetClientRect(m_window, &client);
    // The rectangle begins at 0,0, as a client rectangle does, so its right and bottom can be
    // compared directly with the client's width and height.
    const RECT expected = DialogUnitsToPixels(m_window, 0, 0, TEMPLATE_102.cx, TEMPLATE_102.cy);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);

    for (int id : {IDC_GAUGE, IDC_PLOT, IDC_KEEP_AWAKE, IDC_LIFE_EXPECTED_TEXT}) {
        const ControlTemplate* control = FindControl(TEMPLATE_102, id);
        ASSERT_NE(control, nullptr);
        const RECT want = DialogUnitsToPixels(m_window, control->x, control->y, control->cx, control->cy);
        const RECT got = ChildRect(m_window, Item(id));
        EXPECT_EQ(got.left, want.left) << id;
        EXPECT_EQ(got.top, want.top) << id;
        EXPECT_EQ(got.right, want.right) << id;
        EXPECT_EQ(got.bottom, want.bottom) << id;
    }
    // The anchor is hidden yet still has a place; the LED tests read that place to find where the
    // image is drawn.
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_LED_ANCHOR)));
    EXPECT_FALSE(::IsWindowVisible(Item(IDC_DEFAULT_BUTTON)));
    // The placeholder from before the first tick; no reading has been taken yet.
    EXPECT_EQ(Text(IDC_PERCENT_TEXT), "...");

    HMENU bar = ::GetMenu(m_window);
    ASSERT_NE(bar, nullptr);
    // Stops here on a wrong count, as the checks below address the menus by position 0 and 3.
    ASSERT_EQ(::GetMenuItemCount(bar), 4);
    EXPECT_EQ(MenuText(bar, 0), "Plo&t");
    EXPECT_EQ(MenuText(bar, 3), "&Help");
    HMENU help = ::GetSubMenu(bar, 3);
    EXPECT_EQ(::GetMenuItemID(help, 0), static_cast<UINT>(ID_HELP_NOTES));
    EXPECT_EQ(::GetMenuItemID(help, 1), static_cast<UINT>(ID_HELP_ABOUT));
}

TEST_F(MonitorDlgTest, WindowIconIsTheProgramsIconAlsoForDragging)
{
    ASSERT_NE(m_dialog->m_hIcon, nullptr);
    // Both sizes answer with the very same handle, so there is one icon to own, not a big and a
    // small one.
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_window, WM_GETICON, ICON_BIG, 0)), m_dialog->m_hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_window, WM_GETICON, ICON_SMALL, 0)),
              m_dialog->m_hIcon);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(m_window, WM_QUERYDRAGICON, 0, 0)), m_dialog->m_hIcon);
    // GetIconInfo makes new bitmaps for the caller, which is why both are deleted at the end of
    // the test.
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(m_dialog->m_hIcon, &info));
    BITMAP colour{};
    ::GetObjectW(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, ::GetSystemMetrics(SM_CXICON));
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
}

TEST_F(MonitorDlgTest, SystemMenuTradesMaximizeAndSizeForTheTrayItem)
{
    // FALSE asks for the window's current system menu; TRUE would reset it to the standard one and
    // undo the changes under test.
    HMENU system = ::GetSystemMenu(m_window, FALSE);
    ASSERT_NE(system, nullptr);
    // Wine appends a separator and "About Wine" of its own after Close.
    ASSERT_GE(::GetMenuItemCount(system), 6);
    EXPECT_EQ(::GetMenuItemID(system, 0), static_cast<UINT>(SC_RESTORE));
    EXPECT_EQ(::GetMenuItemID(system, 1), static_cast<UINT>(SC_MOVE));
    EXPECT_EQ(::GetMenuItemID(system, 2), static_cast<UINT>(SC_MINIMIZE));
    EXPECT_EQ(::GetMenuItemID(system, 3), static_cast<UINT>(IDM_MINIMIZE_TO_TRAY));
    EXPECT_EQ(MenuText(system, 3), "Minimize to System Tray");
    // The state is a set of flags, so it is masked before the comparison; a separator may carry
    // others as well.
    EXPECT_EQ(::GetMenuState(system, 4, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(::GetMenuItemID(system, 5), static_cast<UINT>(SC_CLOSE));
}

// The centre shade of each LED image.
const COLORREF LED_CENTRE[8] = {RGB(192, 192, 192), RGB(192, 192, 192), RGB(192, 64, 64), RGB(226, 95, 95),
                                RGB(255, 255, 128), RGB(255, 255, 166), RGB(0, 255, 0),   RGB(111, 255, 111)};

// The rows run one after the other in a single window, so what one tick leaves behind, such as the
// LED's colour and blink phase, is the starting point of the next. Reordering the table's rows can
// change what a row has to expect.
TEST_F(MonitorDlgTest, TicksWalkTheDecodeTableIntoTextsLedGaugeAndTip)
{
    const int ids[5] = {IDC_POWER_SOURCE_TEXT, IDC_BATTERY_FLAG_TEXT, IDC_PERCENT_TEXT,
                        IDC_LIFE_REMAINING_TEXT, IDC_LIFE_EXPECTED_TEXT};
    const RECT led = ChildRect(m_window, Item(IDC_LED_ANCHOR));
    // Mirrors the dialog's own blink state, which starts off and flips at each tick. The first row
    // therefore expects the odd image of its pair: with a base of 4, image 5 on the first tick and
    // image 4 on the second.
    bool blink = false;
    for (const StatusTickCase& tick : STATUS_TICK_WALK) {
        SCOPED_TRACE(tick.name);
        m_power.steady = tick.reading;
        Tick();
        Pump();
        blink = !blink;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Text(ids[i]), tick.texts[i]) << ids[i];
        }
        const int image = tick.ledBase + (blink ? 1 : 0);
        // A fresh capture for each row, as an older one would still hold the previous tick's
        // pixels. Four pixels in from the anchor's corner lies in the middle shade of the disc.
        EXPECT_EQ(CCapture(m_window).At(led.left + 4, led.top + 4), LED_CENTRE[image]) << image;
        EXPECT_EQ(m_dialog->m_gauge.m_colorState, tick.colorState);
        EXPECT_EQ(::SendMessageW(Item(IDC_GAUGE), PBM_GETPOS, 0, 0), tick.barPosition);
        EXPECT_EQ(::IsWindowEnabled(Item(IDC_GAUGE)) != FALSE, tick.gaugeEnabled);
        // back() on an empty list is undefined, so the row must stop here if the tray was never
        // called.
        ASSERT_FALSE(RecordingShell::s_requests.empty());
        EXPECT_EQ(RecordingShell::s_requests.back().message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(RecordingShell::s_requests.back().tip, tick.tip);
    }
}

TEST_F(MonitorDlgTest, TheTickRecordsTheDischargeSample)
{
    Tick();
    EXPECT_EQ(m_store->Active(CURVE_DISCHARGE), 1);
    // The write position is one past the newest sample; before anything is recorded this gives -1,
    // which the next check catches before it is used as an index.
    const int written = m_store->WritePos(CURVE_DISCHARGE) - 1;
    ASSERT_GE(written, 0);
    EXPECT_EQ(m_store->State(CURVE_DISCHARGE, written), SAMPLE_CURRENT);
    // The reading that shows as 60% is stored as 40 on this curve: the share already used, counted
    // up from full.
    EXPECT_DOUBLE_EQ(m_store->Value(CURVE_DISCHARGE, written), 40.0);
}

// The battery flag and percent go in through the power reading; the colour is what the bar must
// then have.
struct GaugeCase {
    std::uint8_t flag;
    std::uint8_t percent;
    RgbColor color;
};

// Runs the window fixture once for each GaugeCase, so no case inherits the colour or bar of
// another.
class GaugePixelTest : public MonitorDlgTest, public ::testing::WithParamInterface<GaugeCase> {};

TEST_P(GaugePixelTest, BarStandsOnTheBottomInTheStateColour)
{
    const GaugeCase& c = GetParam();
    // The leading 1 means external power. It is the same in each case, so the colours differ by
    // flag alone.
    m_power.steady = Reading(1, c.flag, c.percent);
    Tick();
    Pump();
    const CCapture gauge(Item(IDC_GAUGE));
    // Inside the border, where the gauge draws it itself.
    const int inset = m_dialog->m_gauge.DrawsOwnBorder() ? 1 : 0;
    const int bottom = gauge.Height() - 1 - inset;
    const int height = gauge.Height() - 2 * inset;
    const int bar = GaugeBarHeight(c.percent, 0, 100, height);
    // With a bar of 0 the top row computed below would lie beneath the bottom row, and the colour
    // checks would mean nothing.
    ASSERT_GT(bar, 0);
    const COLORREF want = ToRef(c.color);
    // Left edge, middle and right edge, at the bar's lowest and highest row: the bar must fill the
    // full width, not just its centre.
    for (int x : {inset, gauge.Width() / 2, gauge.Width() - 1 - inset}) {
        EXPECT_EQ(gauge.At(x, bottom), want) << x;
        EXPECT_EQ(gauge.At(x, bottom + 1 - bar), want) << x;
    }
    // A full bar has no trough above it; the row tested here would then be the border or outside
    // the capture.
    if (bar < height) {
        EXPECT_EQ(gauge.At(gauge.Width() / 2, bottom - bar), ::GetSysColor(COLOR_WINDOW));
    }
}

// The flag bits are 1 high, 2 low, 4 critical and 128 no battery. Flag 6 sets low and critical
// together and must come out red, so critical wins. Flag 0 is the range between and is blue. The
// last case pairs no battery with 255, the value for an unknown percent.
INSTANTIATE_TEST_SUITE_P(Cases, GaugePixelTest,
                         ::testing::Values(GaugeCase{1, 80, {0, 255, 0}}, GaugeCase{6, 4, {255, 0, 0}},
                                           GaugeCase{2, 20, {255, 255, 0}}, GaugeCase{0, 50, {0, 0, 255}},
                                           GaugeCase{128, 255, {128, 128, 128}}));

TEST_F(MonitorDlgTest, GaugeShowsItsBorderAndALightTroughOnTheScreen)
{
    // As a user sees it: the window's pixels around and inside the gauge's place.
    m_power.steady = Reading(1, 0, 50);
    Tick();
    Pump();
    const RECT gauge = ChildRect(m_window, Item(IDC_GAUGE));
    // Captures the dialog rather than the gauge, so a border that belongs to the frame of the
    // control and not to its client area is seen as well. The coordinates are the dialog's.
    const CCapture window(m_window);
    const COLORREF frame = ::GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF trough = ::GetSysColor(COLOR_WINDOW);
    ASSERT_NE(trough, ::GetSysColor(COLOR_BTNFACE)) << "the trough would not stand out";
    const int middleX = (gauge.left + gauge.right) / 2;
    const int middleY = (gauge.top + gauge.bottom) / 2;
    // The frame is probed at the middle of each side; right and bottom are exclusive, hence the -
    // 1 on those two.
    EXPECT_EQ(window.At(gauge.left, middleY), frame);
    EXPECT_EQ(window.At(gauge.right - 1, middleY), frame);
    EXPECT_EQ(window.At(middleX, gauge.top), frame);
    EXPECT_EQ(window.At(middleX, gauge.bottom - 1), frame);
    EXPECT_EQ(window.At(gauge.left, gauge.top + 3), frame);
    // Just inside the border: the trough above the half-high bar, the bar at the bottom.
    EXPECT_EQ(window.At(middleX, gauge.top + 1), trough);
    EXPECT_EQ(window.At(gauge.left + 1, gauge.top + 2), trough);
    // At 50 percent the bar covers the lower half, so the row just inside the bottom border is
    // blue while the one just inside the top is still trough.
    EXPECT_EQ(window.At(middleX, gauge.bottom - 2), RGB(0, 0, 255));
    EXPECT_EQ(window.At(gauge.right - 2, gauge.bottom - 2), RGB(0, 0, 255));
    // Outside it, the dialog's face.
    EXPECT_EQ(window.At(gauge.left - 1, middleY), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(MonitorDlgTest, GaugeIsEmptyBeforeTheFirstTickAndFullAtUnknownPercent)
{
    const int inset = m_dialog->m_gauge.DrawsOwnBorder() ? 1 : 0;
    {
        const CCapture gauge(Item(IDC_GAUGE));
        // Even the lowest row shows the trough, so there is no bar at all yet, not merely a short
        // one.
        EXPECT_EQ(gauge.At(gauge.Width() / 2, gauge.Height() - 1 - inset), ::GetSysColor(COLOR_WINDOW));
    }
    m_power.steady = Reading(1, 255, 255);
    Tick();
    Pump();
    const CCapture gauge(Item(IDC_GAUGE));
    // The highest row inside the border is already grey, which proves a full bar: 255 is past the
    // end of the range and must fill the gauge.
    EXPECT_EQ(gauge.At(gauge.Width() / 2, inset), RGB(128, 128, 128));
}

// The child of a dialog that shows this text.
HWND ChildWithText(HWND dialog, const char* text)
{
    // Returns the first child whose text matches exactly, or null if there is none; callers have
    // to check. Static labels are found this way because the tests have no id for them.
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        char shown[128] = {};
        ::GetWindowTextA(child, shown, sizeof(shown));
        if (std::string(shown) == text) {
            return child;
        }
    }
    return nullptr;
}

// The pixels of a text drawn on one line at the top left (or right) of a control-sized area
// in the control's font and the dialog's colours: what a static that does not wrap shows.
std::vector<COLORREF> OneLineText(HWND control, const std::string& text, int width, int height,
                                  UINT align = DT_LEFT)
{
    HDC screen = ::GetDC(control);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the screen's context on purpose. A new memory context holds a monochrome bitmap,
    // and a bitmap compatible with that would have no colours to compare.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    // The earlier bitmap and font are kept to be selected back at the end, since a bitmap cannot
    // be deleted while a context still holds it.
    const HGDIOBJ previousBitmap = ::SelectObject(memory, bitmap);
    const HGDIOBJ previousFont =
        ::SelectObject(memory, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT area{0, 0, width, height};
    ::FillRect(memory, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    ::SetBkMode(memory, TRANSPARENT);
    ::SetTextColor(memory, ::GetSysColor(COLOR_WINDOWTEXT));
    ::DrawTextA(memory, text.c_str(), static_cast<int>(text.size()), &area, align | DT_TOP | DT_SINGLELINE);
    std::vector<COLORREF> pixels;
    // Row by row, so pixel x, y ends up at y * width + x; in an area 80 wide, pixel 5, 2 is entry
    // 165. PixelsNotShowing relies on this order.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(::GetPixel(memory, x, y));
        }
    }
    ::SelectObject(memory, previousFont);
    ::SelectObject(memory, previousBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(control, screen);
    return pixels;
}

// How many of a static's pixels on the screen differ from its text drawn on one line.
int PixelsNotShowing(HWND control, const std::string& text, UINT align)
{
    // Draws the expected picture at exactly the captured size, so both can be walked with one pair
    // of coordinates. Text that wraps, is cut or sits at the other edge differs in some pixels; 0
    // means an exact match.
    const CCapture shown(control);
    const std::vector<COLORREF> expected = OneLineText(control, text, shown.Width(), shown.Height(), align);
    int differing = 0;
    for (int y = 0; y < shown.Height(); ++y) {
        for (int x = 0; x < shown.Width(); ++x) {
            differing += shown.At(x, y) != expected[static_cast<std::size_t>(y * shown.Width() + x)] ? 1 : 0;
        }
    }
    return differing;
}

TEST_F(MonitorDlgTest, LabelsShowTheirWholeTextOnOneLine)
{
    for (const char* caption : {"Power Source:", "Battery Flag:", "Keep Awake:", "Battery Life Remaining:",
                                "Expected Battery Life:"}) {
        SCOPED_TRACE(caption);
        // The lookup is by the whole caption, so a label whose text had changed fails here and not
        // in the measurements.
        HWND label = ChildWithText(m_window, caption);
        ASSERT_NE(label, nullptr);
        // Measured in the label's own font, because the width in another font would say nothing
        // about whether the text fits.
        const TextMeasure text = MeasureInFontOf(label, caption);
        // The template's font as the system has it: under Wine, Wine's own Tahoma (fonts-wine).
        EXPECT_EQ(text.face, "Tahoma");

        // As wide as its text: the whole text fits.
        const RECT place = ChildRect(m_window, label);
        EXPECT_GE(place.right - place.left, text.width);

        // On the screen the text stands on one line, exactly as drawn there unbroken.
        EXPECT_EQ(PixelsNotShowing(label, caption, DT_LEFT), 0);
    }
}

TEST_F(MonitorDlgTest, NoControlCoversAnotherNorTheLedAndTheLifeTimesShowWhole)
{
    // What each child draws on: its place; the LED's, drawn at its anchor's corner.
    std::vector<std::pair<int, RECT>> drawn;
    // Counts siblings from 0 so that a failure can name the two controls, including those without
    // a useful id.
    int index = 0;
    for (HWND child = ::GetWindow(m_window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT), ++index) {
        RECT place = ChildRect(m_window, child);
        // The anchor may be smaller than the image drawn at its corner, so its rectangle is grown
        // to the image's size; it is never shrunk. Without this an LED spilling onto a neighbour
        // would go unnoticed.
        if (child == Item(IDC_LED_ANCHOR)) {
            place.right = std::max<LONG>(place.right, place.left + LED_IMAGE_SIZE);
            place.bottom = std::max<LONG>(place.bottom, place.top + LED_IMAGE_SIZE);
        }
        drawn.emplace_back(index, place);
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // Starting at i + 1 tests each pair once and no control against itself. Rectangles that
        // just touch have an empty intersection, because right and bottom are exclusive, so they
        // pass.
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            RECT common{};
            EXPECT_FALSE(::IntersectRect(&common, &drawn[i].second, &drawn[j].second))
                << "controls " << drawn[i].first << " and " << drawn[j].first;
        }
    }

    // The values beside the labels still show their widest texts whole, at their right edges.
    m_power.steady.reset();  // a failed read: "Unavailable"
    Tick();
    Pump();
    for (int id : {IDC_LIFE_REMAINING_TEXT, IDC_LIFE_EXPECTED_TEXT}) {
        // The width and pixel checks below assume this text, so a different one ends the test
        // first.
        ASSERT_EQ(Text(id), STATUS_UNAVAILABLE);
        const RECT place = ChildRect(m_window, Item(id));
        EXPECT_GE(place.right - place.left, MeasureInFontOf(Item(id), STATUS_UNAVAILABLE).width) << id;
        EXPECT_EQ(PixelsNotShowing(Item(id), STATUS_UNAVAILABLE, DT_RIGHT), 0) << id;
    }
    // The smallest 32-bit value gives the widest text. -2147483648 seconds divided by 3600 is
    // -596523 hours with -848 seconds left, and those are -14 whole minutes: "-596523:-14". Both
    // parts keep the sign since C++ division rounds towards zero.
    m_power.steady = Reading(0, 0, 50, std::numeric_limits<std::int32_t>::min(), 7199);
    Tick();
    Pump();
    ASSERT_EQ(Text(IDC_LIFE_REMAINING_TEXT), "-596523:-14");
    const RECT place = ChildRect(m_window, Item(IDC_LIFE_REMAINING_TEXT));
    EXPECT_GE(place.right - place.left, MeasureInFontOf(Item(IDC_LIFE_REMAINING_TEXT), "-596523:-14").width);
    EXPECT_EQ(PixelsNotShowing(Item(IDC_LIFE_REMAINING_TEXT), "-596523:-14", DT_RIGHT), 0);
    // Both values end on one line, as the template has them, within a pixel.
    const RECT remaining = ChildRect(m_window, Item(IDC_LIFE_REMAINING_TEXT));
    const RECT expected = ChildRect(m_window, Item(IDC_LIFE_EXPECTED_TEXT));
    // Position and width are rounded to pixels separately, so two equal right edges in dialog
    // units can end up one pixel apart.
    EXPECT_LE(std::abs(remaining.right - expected.right), 1);
}

TEST_F(MonitorDlgTest, LedAlternatesBetweenTheImagesOfItsColour)
{
    const RECT led = ChildRect(m_window, Item(IDC_LED_ANCHOR));
    // Captures anew at each call, so it shows the LED as it is now and not as it was when the
    // lambda was made.
    auto centre = [&] { return CCapture(m_window).At(led.left + 4, led.top + 4); };
    // Before the first tick: image 0, grey.
    EXPECT_EQ(centre(), RGB(192, 192, 192));
    Tick();  // on battery: yellow pair, blink on: image 5
    Pump();
    // One capture serves the four probes, so they describe the same image of the pair.
    const CCapture first(m_window);
    EXPECT_EQ(first.At(led.left + 4, led.top + 4), RGB(255, 255, 166));
    EXPECT_EQ(first.At(led.left + 1, led.top + 4), RGB(224, 224, 0));
    EXPECT_EQ(first.At(led.left, led.top + 4), RGB(128, 128, 128));  // the rim
    // The mask leaves the window's background around the disc.
    EXPECT_EQ(first.At(led.left, led.top), ::GetSysColor(COLOR_BTNFACE));
    Tick();  // image 4
    Pump();
    EXPECT_EQ(centre(), RGB(255, 255, 128));
    // A failed read keeps the colour and goes on blinking.
    m_power.steady.reset();
    Tick();
    Pump();
    EXPECT_EQ(centre(), RGB(255, 255, 166));
    // Flag 9 is charging (8) with a high level (1). This is the fourth tick, so the blink is off
    // again and the even image of the green pair is due.
    m_power.steady = Reading(1, 9, 90);  // charging on external power: green
    Tick();
    Pump();
    EXPECT_EQ(centre(), RGB(0, 255, 0));
}

class PlotPixelTest : public MonitorDlgTest {
protected:
    // Works out the plot's client area and the drawing area within it once for each test.
    // PlotArea, SampleX and ValueY come from the core code, so the probes follow the layout at
    // whatever size the control has.
    void SetUp() override
    {
        RECT client{};
        ::GetClientRect(Item(IDC_PLOT), &client);
        m_client = {client.left, client.top, client.right, client.bottom};
        m_area = PlotArea(m_client);
    }
    PixelRect m_client;
    PixelRect m_area;
};

TEST_F(PlotPixelTest, DefaultCurvesOverTheBackgroundGridAndFrame)
{
    const CCapture plot(Item(IDC_PLOT));
    const COLORREF background = ToRef(PLOT_SCREEN_BACKGROUND);
    const COLORREF grey = RGB(160, 160, 160);
    const int middle = m_area.top + m_area.Height() / 2;
    EXPECT_EQ(plot.At(SampleX(m_area, 15), middle), background);
    // The dotted grid line at 0:30: three pixels on from its first, then three off.
    const int grid = SampleX(m_area, 30);
    EXPECT_EQ(plot.At(grid, m_area.top + 1), grey);
    EXPECT_EQ(plot.At(grid, m_area.top + 3), grey);
    EXPECT_EQ(plot.At(grid, m_area.top + 4), background);
    // The pattern repeats after six pixels: offsets 1 to 3 are drawn, 4 to 6 are not, and 7 is
    // drawn again.
    EXPECT_EQ(plot.At(grid, m_area.top + 7), grey);
    // The default charge curve passes through each sample's point, in the projected grey.
    for (int sample : {60, 100, 150}) {
        const int y = ValueY(m_area, CURVE_CHARGE, m_store->Value(CURVE_CHARGE, sample));
        EXPECT_EQ(plot.At(SampleX(m_area, sample), y), grey) << sample;
        // Half the index, so the discharge curve is probed at samples 30, 50 and 75 while the
        // charge curve is probed at 60, 100 and 150.
        const int dy = ValueY(m_area, CURVE_DISCHARGE, m_store->Value(CURVE_DISCHARGE, sample / 2));
        EXPECT_EQ(plot.At(SampleX(m_area, sample / 2), dy), grey) << sample;
    }
    // The frame: dark top and left, light right and bottom.
    EXPECT_EQ(plot.At(0, 0), RGB(0, 0, 0));
    // The left edge is dark down to the row before the last; the corner pixel below already
    // belongs to the light bottom edge.
    EXPECT_EQ(plot.At(0, plot.Height() - 2), RGB(0, 0, 0));
    EXPECT_EQ(plot.At(plot.Width() - 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(plot.At(0, plot.Height() - 1), RGB(255, 255, 255));
    EXPECT_EQ(plot.At(plot.Width() / 2, plot.Height() - 1), RGB(255, 255, 255));
}

TEST_F(PlotPixelTest, RecordedSamplesShowInTheCurrentColourAfterTheTick)
{
    // Two measured discharge samples a minute apart make one segment in pale yellow.
    Tick();
    // Samples are a minute apart, so the clock has to move on for the second tick to add a new
    // one.
    m_clock.Advance(60);
    m_power.steady->BatteryLifePercent = 59;
    Tick();
    Pump();
    const int last = m_store->WritePos(CURVE_DISCHARGE) - 1;
    // A segment needs a sample before the newest; this also keeps last - 1 from going below 0.
    ASSERT_GE(last, 1);
    ASSERT_EQ(m_store->State(CURVE_DISCHARGE, last - 1), SAMPLE_CURRENT);
    const CCapture plot(Item(IDC_PLOT));
    const int y = ValueY(m_area, CURVE_DISCHARGE, m_store->Value(CURVE_DISCHARGE, last - 1));
    // Probes the segment at its starting sample, because the end point of a drawn line is left
    // unpainted.
    EXPECT_EQ(plot.At(SampleX(m_area, last - 1), y), RGB(255, 255, 176));
}

TEST_F(PlotPixelTest, EachCurvesRunsShowInTheirColoursJoinedAndAcrossEmptyStretches)
{
    // Flat curves, so that every run is a horizontal line of known pixels. Each curve has
    // stretches of its own, older, current, projected, empty, older again, then empty; the
    // sample where each stretch ends:
    struct Stretches {
        // Each number is the first sample after its stretch. For curve 0, samples 0 to 9 are
        // older, 10 to 19 current, 20 to 27 projected, 28 to 39 empty, 40 to 49 older again, and
        // the rest empty.
        int older, current, projected, empty, olderAgain;
    };
    const Stretches stretches[CURVE_COUNT] = {{10, 20, 28, 40, 50}, {6, 14, 24, 44, 57}};
    const double level[CURVE_COUNT] = {40.0, 30.0};
    // The state of the current stretch is a parameter, so the second round can turn just that
    // stretch into another state and leave the borders where they are.
    auto setStates = [&](int curve, std::int32_t currentState) {
        const Stretches& s = stretches[curve];
        for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
            std::int32_t state = SAMPLE_EMPTY;
            // The second older stretch has to be tested along with the first. On curve 0, sample
            // 45 matches here, sample 15 falls through to current, and sample 30 matches nothing
            // and stays empty.
            if (j < s.older || (j >= s.empty && j < s.olderAgain)) {
                state = SAMPLE_OLDER;
            } else if (j < s.current) {
                state = currentState;
            } else if (j < s.projected) {
                state = SAMPLE_PROJECTED;
            }
            // Empty samples get the same value as the others. If one were drawn by mistake, its
            // line would fall on the row that is checked and be caught.
            m_store->SetValue(curve, j, level[curve]);
            m_store->SetState(curve, j, state);
        }
    };
    const COLORREF background = ToRef(PLOT_SCREEN_BACKGROUND);
    const COLORREF grey = RGB(160, 160, 160);
    const COLORREF older[CURVE_COUNT] = {RGB(0, 192, 0), RGB(192, 192, 64)};
    // Where the state changes between two drawn samples, the segment between them takes the
    // later state's colour; a polyline's last point is not painted.
    auto expected = [&](int curve, int x, COLORREF current) {
        const Stretches& s = stretches[curve];
        // True from the pixel column of sample j onwards, so the tests below read as going from
        // left to right.
        const auto from = [&](int j) { return x >= SampleX(m_area, j); };
        if (!from(0)) {
            return background;
        }
        // The colour changes one sample before the border, as the joining segment has the later
        // colour. On curve 0: older up to sample 9, current from 9 to 19, grey from 19 to 27,
        // nothing from 27 to 40, older again from 40 to 49, then nothing.
        if (!from(s.older - 1)) {
            return older[curve];
        }
        if (!from(s.current - 1)) {
            return current;
        }
        if (!from(s.projected - 1)) {
            return grey;
        }
        // No - 1 at the start here: an empty stretch comes before, so no segment leads into sample
        // 40 and the line begins at that sample itself.
        if (from(s.empty) && !from(s.olderAgain - 1)) {
            return older[curve];
        }
        return background;
    };
    // Compares one row of pixels for each curve, taken at the height of its flat level. The
    // colours come as a reference to an array of fixed length, which lets the callers pass a
    // braced list.
    auto checkRows = [&](const char* when, const COLORREF(&current)[CURVE_COUNT]) {
        ::InvalidateRect(Item(IDC_PLOT), nullptr, FALSE);
        const CCapture plot(Item(IDC_PLOT));
        for (int curve = 0; curve < CURVE_COUNT; ++curve) {
            const int y = ValueY(m_area, curve, level[curve]);
            // Sample 64 lies past the last drawn stretch, which ends at 57 on curve 1, so the
            // blank after it is checked too.
            for (int x = m_area.left; x < SampleX(m_area, 64); ++x) {
                if (x == SampleX(m_area, 30)) {
                    continue;  // the dotted half-hour line crosses here
                }
                EXPECT_EQ(plot.At(x, y), expected(curve, x, current[curve]))
                    << when << ": curve " << curve << ", x " << x;
            }
        }
    };
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        setStates(curve, SAMPLE_CURRENT);
    }
    checkRows("first paint", {RGB(128, 255, 128), RGB(255, 255, 176)});

    // A change of the store shows at the next paint: the current stretches become projected.
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        setStates(curve, SAMPLE_PROJECTED);
    }
    // The borders are unchanged; just the current stretch is now expected in the projected grey,
    // so two neighbouring runs merge into one.
    checkRows("after the change", {grey, grey});
}

// The plot painted into a memory context: on screen or carrying the printing mark.
void PaintPlotInto(HWND plotWindow, bool printing, std::vector<std::uint32_t>& pixels, int& width,
                   int& height, const CMonitorDlg& dialog)
{
    RECT client{};
    ::GetClientRect(plotWindow, &client);
    width = client.right;
    height = client.bottom;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height stores the top row first, and 32 bits to a pixel leave no padding
    // between rows, so pixel x, y is at y * width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // A DIB section exposes its memory through bits, so the pixels can be read straight from there
    // without a GetPixel call for each.
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    // The mark has to be on the context before Paint is called, as Paint is given nothing but the
    // context; it is taken off again right after.
    SetPrintingMark(memory, printing);
    dialog.m_plot.Paint(memory);
    SetPrintingMark(memory, false);
    ::GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    // Copies the pixels out while the bitmap still exists; its memory goes away with DeleteObject.
    // The flush above comes first because GDI may still be holding drawing calls back.
    pixels.assign(p, p + width * height);
    ::SelectObject(memory, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

TEST_F(PlotPixelTest, PrintingMarkSwitchesToWindowBackgroundAndWiderPens)
{
    // Measures how thick the charge curve is at sample 100 by counting grey pixels down one
    // column, and hands back the background colour found at a blank spot.
    auto greyInColumn = [&](bool printing, COLORREF& background) {
        std::vector<std::uint32_t> pixels;
        int width = 0;
        int height = 0;
        PaintPlotInto(Item(IDC_PLOT), printing, pixels, width, height, *m_dialog);
        auto at = [&](int x, int y) {
            const std::uint32_t v = pixels[y * width + x];
            // The bitmap's value has red in the third byte, a COLORREF in the lowest: 0x00A01020
            // is read as red A0, green 10, blue 20 and becomes 0x002010A0.
            return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
        };
        background = at(SampleX(m_area, 15), m_area.top + m_area.Height() / 2);
        const int x = SampleX(m_area, 100);
        const int y = ValueY(m_area, CURVE_CHARGE, m_store->Value(CURVE_CHARGE, 100));
        int count = 0;
        // Nine rows centred on the curve, enough room for a wider pen that spreads to both sides
        // of the point.
        for (int row = y - 4; row <= y + 4; ++row) {
            count += at(x, row) == RGB(160, 160, 160) ? 1 : 0;
        }
        return count;
    };
    COLORREF screenBackground = 0;
    COLORREF printBackground = 0;
    const int screenWidth = greyInColumn(false, screenBackground);
    const int printWidth = greyInColumn(true, printBackground);
    EXPECT_EQ(screenBackground, ToRef(PLOT_SCREEN_BACKGROUND));
    EXPECT_EQ(printBackground, ::GetSysColor(COLOR_WINDOW));
    // A pen one pixel wide leaves a single grey pixel in the column. The printing pen only has to
    // be wider, so its exact thickness is left open.
    EXPECT_EQ(screenWidth, 1);
    EXPECT_GE(printWidth, 2);
}

TEST_F(PlotPixelTest, HoverCrosshairFollowsAtTheRefreshAndLeavesWithThePointer)
{
    HWND plotWindow = Item(IDC_PLOT);
    const int cx = SampleX(m_area, 45);
    const int cy = m_area.top + m_area.Height() / 2 + 3;
    // Row 7 is in a drawn part of the dotted vertical line and row 4, probed later, in a gap. Each
    // call captures again, since the picture changes between the steps.
    auto crosshairPixel = [&] { return CCapture(plotWindow).At(cx, 7); };
    const COLORREF background = ToRef(PLOT_SCREEN_BACKGROUND);
    ASSERT_EQ(crosshairPixel(), background);

    // ClientToScreen changes the point in place. SetCursorPos needs screen coordinates, while the
    // mouse message carries the plot's own, so cx and cy are kept apart from it.
    POINT screen{cx, cy};
    ::ClientToScreen(plotWindow, &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(plotWindow, WM_MOUSEMOVE, 0, MAKELPARAM(cx, cy));
    EXPECT_TRUE(m_dialog->m_plot.HoverInside());
    // Only the refresh takes the move over.
    EXPECT_EQ(crosshairPixel(), background);
    HoverTick();
    EXPECT_EQ(crosshairPixel(), RGB(0, 255, 0));
    EXPECT_EQ(CCapture(plotWindow).At(cx, 4), background);  // a gap of the dotted line
    // Both labels: text in the context's text colour inside their boxes.
    HoverLabel percent;
    HoverLabel time;
    // A false result means there is no label for this point and its box cannot be used, so the
    // test stops.
    ASSERT_TRUE(PercentLabel(m_client, {cx, cy}, percent));
    ASSERT_TRUE(TimeLabel(m_client, {cx, cy}, time));
    const CCapture withLabels(plotWindow);
    auto textPixels = [&](const PixelRect& box) {
        int count = 0;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                count += withLabels.At(x, y) == ::GetSysColor(COLOR_WINDOWTEXT) ? 1 : 0;
            }
        }
        return count;
    };
    // More than five pixels in the text colour are enough to prove that text was drawn; the true
    // number depends on the font.
    EXPECT_GT(textPixels(percent.box), 5);
    EXPECT_GT(textPixels(time.box), 5);

    ::SendMessageW(plotWindow, WM_MOUSELEAVE, 0, 0);
    // Leaving works like moving: the message alone changes nothing on the screen, and the
    // crosshair goes at the next refresh.
    EXPECT_EQ(crosshairPixel(), RGB(0, 255, 0));
    HoverTick();
    EXPECT_EQ(crosshairPixel(), background);
}

TEST_F(MonitorDlgTest, KeepAwakeFollowsTheCheckBox)
{
    Tick();
    // The box starts unchecked, so a tick makes no request. From here the counter is a running
    // total: 3 after three checked ticks, 4 after the failed read, and still 4 after two ticks
    // with the box cleared.
    EXPECT_EQ(m_keepAwake.requests, 0);
    ::SendMessageW(Item(IDC_KEEP_AWAKE), BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessageW(Item(IDC_KEEP_AWAKE), BM_GETCHECK, 0, 0), BST_CHECKED);
    Tick(3);
    EXPECT_EQ(m_keepAwake.requests, 3);
    m_power.steady.reset();  // the request comes before the read, also when it fails
    Tick();
    EXPECT_EQ(m_keepAwake.requests, 4);
    ::SendMessageW(Item(IDC_KEEP_AWAKE), BM_CLICK, 0, 0);
    Tick(2);
    EXPECT_EQ(m_keepAwake.requests, 4);
}

TEST_F(MonitorDlgTest, EnterDoesNothingAndEscapeEndsTheWindow)
{
    ::SetForegroundWindow(m_window);
    ::SetFocus(Item(IDC_PLOT));
    // Posts the key to the focused control and then runs the queue as a message loop would.
    // IsDialogMessage is what turns Enter and Escape into dialog commands, so a message sent
    // straight to the window would miss the path tested here. The number posted with the key-up
    // stands for one repeat of a key that was down and is now released.
    auto press = [&](WPARAM key) {
        ::PostMessageW(::GetFocus(), WM_KEYDOWN, key, 1);
        ::PostMessageW(::GetFocus(), WM_KEYUP, key, 0xC0000001);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Escape destroys the window while messages may still be queued; those go the ordinary
            // way instead of being offered to a dialog that no longer exists.
            if (!::IsWindow(m_window) || !::IsDialogMessageW(m_window, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    };
    press(VK_RETURN);
    EXPECT_TRUE(::IsWindow(m_window));
    EXPECT_TRUE(::IsWindowVisible(m_window));
    press(VK_ESCAPE);
    EXPECT_FALSE(::IsWindow(m_window));
    // The icon went with the window.
    ASSERT_FALSE(RecordingShell::s_requests.empty());
    EXPECT_EQ(RecordingShell::s_requests.back().message, static_cast<DWORD>(NIM_DELETE));
}

TEST_F(MonitorDlgTest, ClearResetsTheStoreWithoutSaving)
{
    Tick();
    // Makes sure there is a recording to clear, as the checks after the command would also hold
    // for a store that was never used.
    ASSERT_EQ(m_store->Active(CURVE_DISCHARGE), 1);
    ::SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(ID_PLOT_CLEAR, 0), 0);
    EXPECT_EQ(m_store->Active(CURVE_DISCHARGE), 0);
    EXPECT_EQ(m_store->WritePos(CURVE_DISCHARGE), 0);
    // Clearing does not leave the curve blank: sample 50 is projected again, as the default curve
    // is put back.
    EXPECT_EQ(m_store->State(CURVE_DISCHARGE, 50), SAMPLE_PROJECTED);
    EXPECT_FALSE(std::filesystem::exists(m_store->m_dataPath));
}

TEST_F(MonitorDlgTest, EveryThreeHundredthTickSavesTheDataFile)
{
    // One tick short of 300 and no file yet; the single tick after it completes the count, which
    // pins the save to exactly that tick.
    Tick(299);
    EXPECT_FALSE(std::filesystem::exists(m_store->m_dataPath));
    Tick();
    ASSERT_TRUE(std::filesystem::exists(m_store->m_dataPath));
    EXPECT_EQ(std::filesystem::file_size(m_store->m_dataPath), DATA_FILE_SIZE);
}

TEST_F(MonitorDlgTest, EndOfSessionSavesTheStoreOnce)
{
    Tick();
    ::SendMessageW(m_window, WM_QUERYENDSESSION, 0, 0);
    // The query merely asks whether the session may end, and another program can still refuse, so
    // nothing is written until WM_ENDSESSION arrives with TRUE.
    EXPECT_FALSE(std::filesystem::exists(m_store->m_dataPath));
    ::SendMessageW(m_window, WM_ENDSESSION, TRUE, 0);
    ASSERT_TRUE(std::filesystem::exists(m_store->m_dataPath));
    EXPECT_EQ(std::filesystem::file_size(m_store->m_dataPath), DATA_FILE_SIZE);
    // The exit-time save has been spent: a later change is not written at exit.
    std::filesystem::remove(m_store->m_dataPath);
    // The file was removed first, so a second save would show by bringing it back. Calling this
    // directly stands for the program's exit after the session's end has already saved.
    m_store->SaveAtExit();
    EXPECT_FALSE(std::filesystem::exists(m_store->m_dataPath));
}

}  // namespace
}  // namespace voltrace
