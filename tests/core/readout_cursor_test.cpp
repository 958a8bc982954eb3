// SPDX-License-Identifier: MIT
#include "core/readout_cursor.h"
#include "tests/core/core_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace voltrace {

namespace {

// A control of 244 x 104: its plot area is 240 x 100, so sample j lies at x = 2 + j
// and one percent is one row.
constexpr PixelRect CLIENT{0, 0, 244, 104};

class ReadoutCursorTest : public ::testing::Test {
protected:
    // The store's curves as the plot lays them out (a fresh store holds the defaults:
    // the charge curve drawn through sample 198, the discharge curve through 124).
    const CurveLayout& Layout(const PixelRect& client = CLIENT)
    {
        m_layout.valid = false;
        LayOutCurves(m_store, PlotArea(client), m_layout);
        return m_layout;
    }

    TestProfileStore m_profiles;
    CProfileStore& m_store = *m_profiles;
    CurveLayout m_layout;
};

TEST(ReadoutCursorSteps, StopAtTheEndsOfTheShownSamples)
{
    const struct {
        int minute;
        CursorMove move;
        int n;
        int expected;
    } cases[] = {
        {0, CursorMove::Forward, 240, 1},
        {1, CursorMove::Back, 240, 0},
        {0, CursorMove::Back, 240, 0},
        {239, CursorMove::Forward, 240, 239},
        {20, CursorMove::LargeForward, 240, 30},
        {20, CursorMove::LargeBack, 240, 10},
        {5, CursorMove::LargeBack, 240, 0},
        {235, CursorMove::LargeForward, 240, 239},
        {97, CursorMove::First, 240, 0},
        {97, CursorMove::Last, 240, 239},
        // A narrow plot shows fewer samples; a minute left beyond them comes back inside.
        {0, CursorMove::Last, 120, 119},
        {200, CursorMove::Back, 120, 118},
        {200, CursorMove::Forward, 120, 119},
        {-4, CursorMove::Forward, 240, 1},
        // Nothing shown: the minute stays 0.
        {12, CursorMove::Forward, 0, 0},
        {12, CursorMove::Last, -3, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StepMinute(c.minute, c.move, c.n), c.expected)
            << c.minute << " move " << static_cast<int>(c.move) << " of " << c.n;
    }
}

TEST_F(ReadoutCursorTest, FollowsItsCurveAndTakesTheOtherWhereOnlyThatOneIsDrawn)
{
    const CurveLayout& layout = Layout();
    ASSERT_TRUE(CurveDrawnAt(layout, CURVE_CHARGE, 198));
    ASSERT_FALSE(CurveDrawnAt(layout, CURVE_CHARGE, 199));
    ASSERT_TRUE(CurveDrawnAt(layout, CURVE_DISCHARGE, 124));
    ASSERT_FALSE(CurveDrawnAt(layout, CURVE_DISCHARGE, 125));

    const struct {
        ReadoutCursor from;
        CursorMove move;
        ReadoutCursor expected;
    } cases[] = {
        {{0, CURVE_CHARGE}, CursorMove::Forward, {1, CURVE_CHARGE}},
        {{100, CURVE_DISCHARGE}, CursorMove::Forward, {101, CURVE_DISCHARGE}},
        // The discharge curve ends at 124: past it only the charge curve is drawn.
        {{124, CURVE_DISCHARGE}, CursorMove::Forward, {125, CURVE_CHARGE}},
        {{120, CURVE_DISCHARGE}, CursorMove::LargeForward, {130, CURVE_CHARGE}},
        // Neither curve past 198: the cursor keeps the curve it had.
        {{195, CURVE_CHARGE}, CursorMove::LargeForward, {205, CURVE_CHARGE}},
        {{0, CURVE_DISCHARGE}, CursorMove::Last, {239, CURVE_DISCHARGE}},
        {{239, CURVE_DISCHARGE}, CursorMove::First, {0, CURVE_DISCHARGE}},
    };
    for (const auto& c : cases) {
        const ReadoutCursor moved = MoveCursor(c.from, c.move, layout);
        EXPECT_EQ(moved, c.expected) << "from " << c.from.minute << "/" << c.from.curve << " got "
                                     << moved.minute << "/" << moved.curve;
    }
}

TEST_F(ReadoutCursorTest, StandsOnItsCurvesPointOrAboveTheControlWhereNoCurveIsDrawn)
{
    const CurveLayout& layout = Layout();
    // Sample 97: charge 48.5 placed at 49 %, discharge 77.6 at 78 % of the way down.
    EXPECT_EQ(CursorPoint({97, CURVE_CHARGE}, layout, CLIENT), (PixelPoint{99, 102 - 49}));
    EXPECT_EQ(CursorPoint({97, CURVE_DISCHARGE}, layout, CLIENT), (PixelPoint{99, 2 + 78}));
    EXPECT_EQ(CursorPoint({0, CURVE_CHARGE}, layout, CLIENT), (PixelPoint{2, 102}));
    // Past both curves: the sample's column, one row above the control.
    EXPECT_EQ(CursorPoint({239, CURVE_CHARGE}, layout, CLIENT), (PixelPoint{241, -1}));
}

TEST_F(ReadoutCursorTest, SettlingKeepsTheCursorOnTheShownSamplesOfASmallerPlot)
{
    const PixelRect narrow{0, 0, 124, 104};  // 120 samples shown
    const CurveLayout& layout = Layout(narrow);
    const ReadoutCursor settled = SettleCursor({200, CURVE_DISCHARGE}, layout);
    EXPECT_EQ(settled, (ReadoutCursor{119, CURVE_DISCHARGE}));
    EXPECT_EQ(CursorPoint(settled, layout, narrow).x, 2 + 119 * 120 / 240);  // each sample at its place
    // Sample 130 of a full plot: only the charge curve is drawn there.
    EXPECT_EQ(SettleCursor({130, CURVE_DISCHARGE}, Layout()), (ReadoutCursor{130, CURVE_CHARGE}));
}

TEST_F(ReadoutCursorTest, SaysTheMinuteAndTheChargeEachCurveShowsThere)
{
    // Measured charge samples 0 to 9 at 62 %; the rest stays as the defaults have it.
    for (int j = 0; j < 10; ++j) {
        m_store.SetState(CURVE_CHARGE, j, SAMPLE_CURRENT);
        m_store.SetValue(CURVE_CHARGE, j, 62.0);
    }
    const CurveLayout& layout = Layout();
    const struct {
        ReadoutCursor cursor;
        const char* text;
    } cases[] = {
        {{5, CURVE_CHARGE}, "0:05: charge curve 62%, discharge curve 96% projected"},
        {{97, CURVE_CHARGE}, "1:37: charge curve 49% projected, discharge curve 22% projected"},
        {{150, CURVE_CHARGE}, "2:30: charge curve 75% projected"},
        {{239, CURVE_CHARGE}, "3:59: no curve"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CursorText(c.cursor, layout), c.text);
    }
}

}  // namespace

}  // namespace voltrace
