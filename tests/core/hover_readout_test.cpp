// SPDX-License-Identifier: MIT
#include "core/hover_readout.h"

#include <gtest/gtest.h>

#include <string>

namespace voltrace {

namespace {

// Checks the pointer state behind a hover readout and the labels placed from it. A move records
// the position and, while no leave notification is pending, calls the passed function to request
// one; the lambdas here count those calls and grant or refuse them. TakeOverChange then hands the
// recorded position to the crosshair and clears the change, and leaving hides the crosshair at
// once. The label functions keep no such state: they take a client rectangle and a point, fill in
// a label and return whether there is one.
TEST(HoverState, AMoveIntoThePlotAtTheStoredPositionStillCounts)
{
    CHoverState hover;  // m_pointerPos starts at 0, 0
    int requests = 0;
    EXPECT_TRUE(hover.OnMouseMove({0, 0}, [&] {
        ++requests;
        return true;
    }));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(hover.ChangePending());
    EXPECT_TRUE(hover.PointerInside());
    EXPECT_TRUE(hover.LeavePending());
}

TEST(HoverState, ARestingPointerRefreshesOnce)
{
    CHoverState hover;
    int requests = 0;
    const auto grant = [&] {
        ++requests;
        return true;
    };
    hover.OnMouseMove({10, 20}, grant);
    hover.OnMouseMove({12, 21}, grant);
    EXPECT_EQ(requests, 1) << "no new request while one is pending";
    EXPECT_EQ(hover.CrossPos(), (PixelPoint{0, 0})) << "moves only record";

    // Two moves end in one refresh, which gets the latest position, 12, 21. The next call finds
    // nothing left to take over.
    EXPECT_TRUE(hover.TakeOverChange());
    EXPECT_EQ(hover.CrossPos(), (PixelPoint{12, 21}));
    EXPECT_FALSE(hover.TakeOverChange());
    EXPECT_FALSE(hover.OnMouseMove({12, 21}, grant)) << "the same place again is no change";
    EXPECT_FALSE(hover.TakeOverChange());
}

TEST(HoverState, ARepeatedMoveKeepsAChangeThatIsNotTakenOverYet)
{
    CHoverState hover;
    const auto grant = [] { return true; };
    hover.OnMouseMove({10, 20}, grant);
    hover.TakeOverChange();
    hover.OnMouseMove({30, 40}, grant);
    hover.OnMouseMove({30, 40}, grant);  // a duplicate message at the new place
    // The duplicate brings no new position, but it must not clear the mark set by the move before
    // it, or the crosshair would stay at 10, 20.
    ASSERT_TRUE(hover.TakeOverChange());
    EXPECT_EQ(hover.CrossPos(), (PixelPoint{30, 40}));
}

TEST(HoverState, LeavingMarksAChangeAndHidesTheOverlay)
{
    CHoverState hover;
    hover.OnMouseMove({10, 20}, [] { return true; });
    hover.TakeOverChange();
    hover.OnMouseLeave();
    EXPECT_TRUE(hover.ChangePending());
    EXPECT_FALSE(hover.PointerInside());
    EXPECT_FALSE(hover.LeavePending());
    EXPECT_FALSE(hover.CrosshairShown({0, 0, 100, 100})) << "gone at once, before any refresh";
    EXPECT_TRUE(hover.TakeOverChange());

    // Coming back asks for a new leave notification.
    int requests = 0;
    // The position is the one recorded before leaving, yet the move counts as a change because the
    // pointer was outside.
    EXPECT_TRUE(hover.OnMouseMove({10, 20}, [&] {
        ++requests;
        return true;
    }));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(hover.PointerInside());
}

TEST(HoverState, ARefusedLeaveRequestKeepsTheReadoutOffAndIsRepeated)
{
    CHoverState hover;
    int requests = 0;
    const auto refuse = [&] {
        ++requests;
        return false;
    };
    // The position is recorded, but the pointer does not count as inside: with no leave
    // notification to come, nothing would switch the readout off again. Every further move repeats
    // the request until one is granted.
    EXPECT_TRUE(hover.OnMouseMove({10, 20}, refuse));  // a new position
    EXPECT_FALSE(hover.PointerInside());
    EXPECT_FALSE(hover.LeavePending());
    hover.OnMouseMove({11, 20}, refuse);
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(hover.TakeOverChange());
    EXPECT_FALSE(hover.CrosshairShown({0, 0, 100, 100}));

    // A later request that succeeds switches the readout on, even without moving.
    EXPECT_TRUE(hover.OnMouseMove({11, 20}, [] { return true; }));
    EXPECT_TRUE(hover.PointerInside());
}

TEST(HoverState, CrosshairOnlyStrictlyBetweenTheSideEdges)
{
    const PixelRect client{0, 0, 240, 100};
    struct Case {
        PixelPoint cross;
        bool shown;
    };
    // cy is not tested: the vertical line is drawn whatever the height.
    const Case cases[] = {
        {{0, 50}, false}, {{240, 50}, false}, {{-3, 50}, false},  {{300, 50}, false},
        {{1, 50}, true},  {{239, 50}, true},  {{120, -40}, true}, {{120, 500}, true},
    };
    for (const Case& c : cases) {
        CHoverState hover;
        hover.OnMouseMove(c.cross, [] { return true; });
        // The crosshair position stays at 0, 0 until the change is taken over, so the check below
        // needs this step.
        hover.TakeOverChange();
        EXPECT_EQ(hover.CrosshairShown(client), c.shown) << c.cross.x << "," << c.cross.y;
    }
}

TEST(HoverLabels, PercentLabelValuesAndMargins)
{
    struct Case {
        std::int32_t height;
        std::int32_t cy;
        const char* text;  // nullptr: no label
    };
    // The label shows 100 minus the share of the height above the pointer: 50 of 147 is 34.01 %,
    // which gives 66. At height 100 the labels run from 6 to 94, and 5 and 95 already fall in the
    // margins.
    const Case cases[] = {
        {100, 30, "  70%  "}, {147, 50, "  66%  "}, {100, 6, "  94%  "},
        {100, 94, "  6%  "},  {100, 5, nullptr},    {100, 95, nullptr},
        {100, 0, nullptr},    {100, -20, nullptr},  {100, 200, nullptr},
    };
    for (const Case& c : cases) {
        HoverLabel label;
        const bool shown = PercentLabel({0, 0, 212, c.height}, {50, c.cy}, label);
        EXPECT_EQ(shown, c.text != nullptr) << "height " << c.height << " cy " << c.cy;
        if (shown && c.text) {
            // Wrapped in std::string to compare characters; EXPECT_EQ on two C strings would
            // compare addresses.
            EXPECT_EQ(std::string(label.text), c.text);
        }
    }
}

TEST(HoverLabels, PercentLabelBoxIsCentredAcrossTheControl)
{
    HoverLabel label;
    ASSERT_TRUE(PercentLabel({0, 0, 213, 100}, {7, 30}, label));
    // Integer division drops the half of 106.5. The box reaches 20 to each side of that middle and
    // of the pointer's height, 30; the pointer's x of 7 plays no part.
    EXPECT_EQ(label.box, (PixelRect{106 - 20, 10, 106 + 20, 50}));  // mx = 213 / 2
}

TEST(HoverLabels, TimeLabelQuarterHoursAcrossTheWholeWidth)
{
    struct Case {
        std::int32_t cx;
        const char* text;  // nullptr: no label
    };
    // At a width of 240 one pixel is one minute of the four hours. Adding 7 before dividing by 15
    // picks the nearest quarter: 7 gives 14 / 15 = 0, and 8 gives 15 / 15 = 1. Labels run from 6
    // to 234.
    const Case cases[] = {
        {6, " 0:00 "},   {7, " 0:00 "}, {8, " 0:15 "},  {22, " 0:15 "}, {23, " 0:30 "}, {120, " 2:00 "},
        {234, " 4:00 "}, {5, nullptr},  {235, nullptr}, {0, nullptr},   {-9, nullptr},  {900, nullptr},
    };
    for (const Case& c : cases) {
        HoverLabel label;
        const bool shown = TimeLabel({0, 0, 240, 100}, {c.cx, 50}, label);
        EXPECT_EQ(shown, c.text != nullptr) << "cx " << c.cx;
        if (shown && c.text) {
            EXPECT_EQ(std::string(label.text), c.text) << "cx " << c.cx;
        }
    }
}

TEST(HoverLabels, TimeLabelBoxStandsAtTheVerticalMiddle)
{
    HoverLabel label;
    ASSERT_TRUE(TimeLabel({0, 0, 240, 99}, {100, 3}, label));
    // Here the box follows the pointer's x, 100, and ignores its y; the middle of 99 is 49 in
    // integers.
    EXPECT_EQ(label.box, (PixelRect{80, 49 - 20, 120, 49 + 20}));
}

TEST(HoverLabels, NumbersBehindTheLabels)
{
    int hours = -1;
    int minutes = -1;
    // 106 of 212 pixels is half of 240 minutes, and 127 / 15 gives 8 quarters, so 2:00. The -1
    // start values expose a result that was never written.
    QuarterHourAt({0, 0, 212, 98}, 106, hours, minutes);  // 120 + 7 minutes
    EXPECT_EQ(hours, 2);
    EXPECT_EQ(minutes, 0);
    EXPECT_EQ(PercentAt({0, 0, 212, 98}, 49), 50);
    EXPECT_EQ(PercentAt({0, 0, 212, 0}, 0), 100) << "a control of no height divides by nothing";
}

}  // namespace

}  // namespace voltrace
