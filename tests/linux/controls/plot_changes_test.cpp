// SPDX-License-Identifier: MIT
#include "core/curve_layout.h"
#include "core/plot_changes.h"
#include "tests/core/core_test_support.h"
#include "tests/support/fake_clock.h"

#include <gtest/gtest.h>

#include <cmath>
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

std::string Spans(const CurveTrace& before, const CurveTrace& after)
{
    PixelSpan spans[MAX_CHANGED_SPANS];
    const int count = ChangedSpans(before, after, spans);
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i ? " " : "") + std::to_string(spans[i].left) + ".." + std::to_string(spans[i].right);
    }
    return text;
}

TEST(PlotChanges, SpansCoverWhatChangedAndNothingFarFromIt)
{
    const CurveTrace before = DrawnTrace();
    EXPECT_EQ(Spans(before, before), "");

    CurveTrace moved = before;  // sample 100 of the charge curve: segments 99 and 100
    moved.percent[CURVE_CHARGE][100] = 45;
    PixelSpan spans[MAX_CHANGED_SPANS];
    ASSERT_EQ(ChangedSpans(before, moved, spans), 1);
    EXPECT_LE(spans[0].left, 2 + 99 - 1);  // the line's pixels reach a column past its ends
    EXPECT_GE(spans[0].right, 2 + 101 + 2);
    EXPECT_GT(spans[0].left, 2 + 90);
    EXPECT_LT(spans[0].right, 2 + 110);

    CurveTrace undrawn = before;  // past the drawn stretch a value moves no pixel
    undrawn.percent[CURVE_DISCHARGE][220] = 90;
    EXPECT_EQ(Spans(before, undrawn), "");

    CurveTrace recoloured = before;  // a segment's state is its colour
    recoloured.segment[CURVE_DISCHARGE][50] = SAMPLE_OLDER;
    EXPECT_EQ(Spans(before, recoloured).find(' '), std::string::npos);
    EXPECT_NE(Spans(before, recoloured), "");

    CurveTrace twoPlaces = before;  // far apart on different curves: two spans, in order
    twoPlaces.percent[CURVE_DISCHARGE][180] = 10;
    twoPlaces.percent[CURVE_CHARGE][20] = 10;
    ASSERT_EQ(ChangedSpans(before, twoPlaces, spans), 2);
    EXPECT_LT(spans[0].right, spans[1].left);
    EXPECT_LE(spans[0].left, 2 + 19);
    EXPECT_GE(spans[1].right, 2 + 181);

    CurveTrace close = before;  // near each other: one span, never two that touch
    close.percent[CURVE_CHARGE][60] = 10;
    close.percent[CURVE_DISCHARGE][64] = 10;
    EXPECT_EQ(ChangedSpans(before, close, spans), 1);
}

TEST(PlotChanges, ADifferentAreaIsAChangeEverywhere)
{
    const CurveTrace before = DrawnTrace();
    CurveTrace after = before;
    after.area.bottom += 10;
    EXPECT_EQ(Spans(before, after), "2..242");
    after.area = {0, 0, 0, 0};  // nothing shown: nothing to repaint
    after.n = 0;
    EXPECT_EQ(Spans(before, after), "");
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
    const TempDir dir;  // the store's exit-time save lands here
    const FakeClock clock;
    CProfileStore store(clock, dir.File("Voltrace.dat"));
    CurveLayout layout;
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_FALSE(LayOutCurves(store, AREA, layout));
    EXPECT_GT(layout.runCount[CURVE_CHARGE], 0);

    store.m_value[CURVE_DISCHARGE][30] += 1.0;
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_EQ(layout.values[CURVE_DISCHARGE][30], store.m_value[CURVE_DISCHARGE][30]);
    store.m_state[CURVE_CHARGE][5] = SAMPLE_OLDER;
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_TRUE(LayOutCurves(store, {2, 2, 122, 52}, layout));
    EXPECT_EQ(layout.n, 120);

    // A NaN sample (a damaged file) equals itself: the layout is still reused.
    store.m_value[CURVE_CHARGE][7] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(LayOutCurves(store, AREA, layout));
    EXPECT_FALSE(LayOutCurves(store, AREA, layout));
}

}  // namespace

}  // namespace voltrace
