// SPDX-License-Identifier: MIT
#include "core/curve_layout.h"
#include "core/plot_changes.h"
#include "tests/support/profile_store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace voltrace {

namespace {

// A 240-column area: sample j lies in column 2 + j.
const PixelRect AREA{2, 2, 242, 102};

// A trace with one drawn stretch per curve: samples 0..199 of both curves measured.
CurveTrace DrawnTrace()
{
    CurveTrace trace;
    trace.area = AREA;
    trace.n = ShownSampleCount(AREA);
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int j = 0; j < trace.n; ++j) {
            trace.percent[curve][j] = 40;
            trace.segment[curve][j] = j < 199 ? SAMPLE_CURRENT : SAMPLE_EMPTY;
        }
    }
    return trace;
}

std::string Rects(const CurveTrace& before, const CurveTrace& after)
{
    PixelRect rects[MAX_CHANGED_RECTS];
    const int count = ChangedRects(before, after, rects);
    std::string text;
    for (int i = 0; i < count; ++i) {
        const PixelRect& r = rects[i];
        text += (i ? " " : "") + std::to_string(r.left) + ".." + std::to_string(r.right) + "x" +
                std::to_string(r.top) + ".." + std::to_string(r.bottom);
    }
    return text;
}

// The row of a whole percent on a curve of AREA (100 rows: a row per percent).
int Row(int curve, int percent)
{
    return curve == CURVE_CHARGE ? 102 - percent : 2 + percent;
}

bool Covered(const PixelRect* rects, int count, int x, int y)
{
    return std::any_of(rects, rects + count, [&](const PixelRect& r) {
        return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
    });
}

TEST(PlotChanges, RectsCoverWhatChangedAndNothingFarFromIt)
{
    const CurveTrace before = DrawnTrace();
    EXPECT_EQ(Rects(before, before), "");

    CurveTrace moved = before;  // sample 100 of the charge curve: segments 99 and 100
    moved.percent[CURVE_CHARGE][100] = 45;
    PixelRect rects[MAX_CHANGED_RECTS];
    ASSERT_EQ(ChangedRects(before, moved, rects), 1);
    EXPECT_LE(rects[0].left, 2 + 99 - 1);  // the line's pixels reach a pixel past its ends
    EXPECT_GE(rects[0].right, 2 + 101 + 2);
    EXPECT_GT(rects[0].left, 2 + 90);
    EXPECT_LT(rects[0].right, 2 + 110);
    EXPECT_LE(rects[0].top, Row(CURVE_CHARGE, 45) - 1);  // 45 % lies above 40 %
    EXPECT_GE(rects[0].bottom, Row(CURVE_CHARGE, 40) + 2);
    EXPECT_GT(rects[0].top, Row(CURVE_CHARGE, 45) - 8);
    EXPECT_LT(rects[0].bottom, Row(CURVE_CHARGE, 40) + 8);

    CurveTrace undrawn = before;  // past the drawn stretch a value moves no pixel
    undrawn.percent[CURVE_DISCHARGE][220] = 90;
    EXPECT_EQ(Rects(before, undrawn), "");

    CurveTrace recoloured = before;  // a segment's state is its colour
    recoloured.segment[CURVE_DISCHARGE][50] = SAMPLE_OLDER;
    EXPECT_EQ(Rects(before, recoloured).find(' '), std::string::npos);
    EXPECT_NE(Rects(before, recoloured), "");

    CurveTrace twoPlaces = before;  // far apart on different curves: a rectangle each
    twoPlaces.percent[CURVE_DISCHARGE][180] = 10;
    twoPlaces.percent[CURVE_CHARGE][20] = 90;
    ASSERT_EQ(ChangedRects(before, twoPlaces, rects), 2);
    EXPECT_TRUE(Covered(rects, 2, 2 + 20, Row(CURVE_CHARGE, 90)));
    EXPECT_TRUE(Covered(rects, 2, 2 + 180, Row(CURVE_DISCHARGE, 10)));
    EXPECT_FALSE(Covered(rects, 2, 2 + 100, Row(CURVE_CHARGE, 40)));
}

TEST(PlotChanges, ALineMovedAcrossThePlotIsRepaintedAsABandAlongIt)
{
    // A sloped discharge curve, from 40 % to 89 %, lifted by two percent: every segment
    // changes, as when a minute's sample moves the whole projected line.
    CurveTrace before = DrawnTrace();
    for (int j = 0; j < before.n; ++j) {
        before.percent[CURVE_DISCHARGE][j] = 40 + j / 4;
    }
    CurveTrace after = before;
    for (int j = 0; j < after.n; ++j) {
        after.percent[CURVE_DISCHARGE][j] += 2;
    }
    PixelRect rects[MAX_CHANGED_RECTS];
    const int count = ChangedRects(before, after, rects);
    ASSERT_GT(count, 0);
    // Every pixel of the line in either trace lies in a rectangle.
    const CurveTrace* traces[] = {&before, &after};
    for (const CurveTrace* trace : traces) {
        for (int j = 0; j + 1 < 199; ++j) {
            const int y0 = Row(CURVE_DISCHARGE, trace->percent[CURVE_DISCHARGE][j]);
            const int y1 = Row(CURVE_DISCHARGE, trace->percent[CURVE_DISCHARGE][j + 1]);
            for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
                for (int x = 2 + j; x <= 2 + j + 1; ++x) {
                    ASSERT_TRUE(Covered(rects, count, x, y)) << "segment " << j << ": " << x << "," << y;
                }
            }
        }
    }
    // A band along the slope, far smaller than the rectangle around the whole change.
    PixelRect bounds = rects[0];
    std::int64_t area = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_LE(rects[i].Width(), 60) << "rectangle " << i;
        area += std::int64_t{rects[i].Width()} * rects[i].Height();
        bounds = {std::min(bounds.left, rects[i].left), std::min(bounds.top, rects[i].top),
                  std::max(bounds.right, rects[i].right), std::max(bounds.bottom, rects[i].bottom)};
    }
    EXPECT_LT(area * 2, std::int64_t{bounds.Width()} * bounds.Height());
}

TEST(PlotChanges, ADifferentAreaIsAChangeEverywhere)
{
    const CurveTrace before = DrawnTrace();
    CurveTrace after = before;
    after.area.bottom += 10;
    EXPECT_EQ(Rects(before, after), "2..242x" + std::to_string(INT32_MIN) + ".." + std::to_string(INT32_MAX));
    after.area = {0, 0, 0, 0};  // nothing shown: nothing to repaint
    after.n = 0;
    EXPECT_EQ(Rects(before, after), "");
}

struct StretchCase {
    const char* name;
    std::int32_t left;
    std::int32_t right;
    int first;  // -1: nothing to stroke
    int count;
};

TEST(PlotChanges, RunStretchStrokesWhatReachesTheColumnsWithALeadIn)
{
    // A run of points 10..40 four columns apart, with points 20..22 on one pixel.
    PixelPoint points[SAMPLES_PER_CURVE];
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        const int at = j < 20 ? j : (j <= 22 ? 20 : j - 2);
        points[j] = {4 * at, 50 + (at % 3)};
    }
    const PlotRun run{SAMPLE_CURRENT, 10, 31};
    const StretchCase cases[] = {
        {"every column", -1000, 1000, 10, 31},
        // Columns 88..89 (points 23..26 lie at x 84, 88, 92, 96): segments 23 to 25 reach
        // them within the line's reach; the lead-in takes segment 22..23 and, past the
        // repeated points 20..22, segment 19..20.
        {"a few columns", 88, 90, 19, 8},
        {"the run's last columns", 150, 170, 36, 5},
        {"left of the run", -100, 20, -1, 0},
        {"right of the run", 200, 300, -1, 0},
    };
    for (const StretchCase& c : cases) {
        int first = -1;
        int count = -1;
        RunStretch(points, run, c.left, c.right, first, count);
        if (c.first < 0) {
            EXPECT_LT(count, 2) << c.name;
            continue;
        }
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_GE(first, run.first) << c.name;
        EXPECT_LE(first + count, run.first + run.count) << c.name;
    }
}

TEST(PlotChanges, ALayoutIsMadeAgainOnlyWhenTheSamplesOrTheAreaChange)
{
    TestProfileStore profiles;
    CProfileStore& store = *profiles;
    CurveLayout layout;
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_FALSE(LayOutCurves(store, AREA, layout));
    EXPECT_GT(layout.runCount[CURVE_CHARGE], 0);

    store.SetValue(CURVE_DISCHARGE, 30, store.Value(CURVE_DISCHARGE, 30) + 1.0);
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_EQ(layout.values[CURVE_DISCHARGE][30], store.Value(CURVE_DISCHARGE, 30));
    store.SetState(CURVE_CHARGE, 5, SAMPLE_OLDER);
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_TRUE(LayOutCurves(store, {2, 2, 122, 52}, layout));
    EXPECT_EQ(layout.n, 120);

    // A NaN sample (a damaged file) equals itself: the layout is still reused.
    store.SetValue(CURVE_CHARGE, 7, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_FALSE(LayOutCurves(store, AREA, layout));
}

}  // namespace

}  // namespace voltrace
