// SPDX-License-Identifier: MIT
#include "core/gauge_geometry.h"
#include "core/plot_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace voltrace {

// Readable runs in failure messages.
void PrintTo(const PlotRun& run, std::ostream* os)
{
    *os << "{state " << run.state << ", first " << run.first << ", count " << run.count << "}";
}

namespace {

using Curve = double[SAMPLES_PER_CURVE];
using States = std::int32_t[SAMPLES_PER_CURVE];

// A plot area 240 wide and 100 high, so that x(j) = 2 + j and one percent is one pixel.
constexpr PixelRect AREA_240{2, 2, 242, 102};

TEST(PlotGeometry, PlotAreaIsTwoPixelsInside)
{
    // Each edge moves inwards by 2: left and top to 2, right to 212 - 2 = 210, bottom to 98 - 2 =
    // 96.
    EXPECT_EQ(PlotArea({0, 0, 212, 98}), (PixelRect{2, 2, 210, 96}));
}

TEST(PlotGeometry, ShownSamplesFollowTheWidthUpTo240)
{
    EXPECT_EQ(ShownSampleCount({2, 2, 122, 50}), 120);
    EXPECT_EQ(ShownSampleCount({2, 2, 242, 50}), 240);
    EXPECT_EQ(ShownSampleCount({2, 2, 902, 50}), 240);
    // The right edge lies left of the left one here. The count may be zero or negative, so whoever
    // takes it must treat both as nothing shown.
    EXPECT_LE(ShownSampleCount({2, 2, 1, 50}), 0);
}

TEST(PlotGeometry, SampleXIsTheIntegerQuotientForEveryWidthBelow1000)
{
    // The left edge of 3 shows that the offset is added after the division. At j = 240 the
    // quotient is the whole width, so x lands on the exclusive right edge.
    for (int width = 1; width < 1000; ++width) {
        const PixelRect area{3, 0, 3 + width, 10};
        for (int j = 0; j <= SAMPLES_PER_CURVE; ++j) {
            ASSERT_EQ(SampleX(area, j), 3 + j * width / 240) << "width " << width << " j " << j;
        }
    }
}

TEST(PlotGeometry, SampleXStaysDefinedForHugeWidths)
{
    // The product j * width needs more than 32 bits here. Wrapped, 240 * INT_MAX would be -240 and
    // give x = -1, and 120 * INT_MAX would be -120 and give 0, which the second check rejects.
    const PixelRect area{0, 0, INT_MAX, 10};
    EXPECT_EQ(SampleX(area, 240), INT_MAX);
    EXPECT_GT(SampleX(area, 120), 0);
}

TEST(PlotGeometry, GridLinesOnlyInsideTheShownSamples)
{
    std::int32_t xs[PLOT_GRID_LINE_COUNT] = {};
    // Width 120: only 0:30 and 1:30, at P.left + 15 and P.left + 45.
    const PixelRect narrow{2, 2, 122, 50};
    // x still divides by 240 although 120 samples are shown: minute 30 lies at 2 + 30 * 120 / 240
    // = 17 and minute 90 at 2 + 45 = 47. Minute 150 is past the shown samples.
    ASSERT_EQ(GridLineXs(narrow, ShownSampleCount(narrow), xs), 2);
    EXPECT_EQ(xs[0], 17);
    EXPECT_EQ(xs[1], 47);

    // At one pixel a minute the lines stand at minutes 30, 90, 150 and 210, each moved right by
    // the area's left edge of 2.
    ASSERT_EQ(GridLineXs(AREA_240, 240, xs), 4);
    EXPECT_EQ(std::vector<std::int32_t>(xs, xs + 4), (std::vector<std::int32_t>{32, 92, 152, 212}));

    EXPECT_EQ(GridLineXs(AREA_240, 30, xs), 0);  // m < n: minute 30 needs 31 samples
    EXPECT_EQ(GridLineXs(AREA_240, 31, xs), 1);
    EXPECT_EQ(GridLineXs(AREA_240, 0, xs), 0);
}

// The expected row holds for AREA_240. A charge counts up from the bottom edge, 102 - percent, and
// a discharge down from the top edge, 2 + percent.
struct ValueCase {
    double value;
    int curve;
    std::int32_t y;
};

// The percent is the value plus 0.5, truncated towards zero and limited to -10..110. The limits
// must apply before the conversion to an integer, which is undefined for infinity or 1e308. NaN
// counts as 0 and so lands on the edge where its curve starts: 102 for charge, 2 for discharge.
TEST(PlotGeometry, ValueRowsRoundClampAndSurviveAnyDouble)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ValueCase cases[] = {
        {50.0, CURVE_CHARGE, 52},     {99.4, CURVE_CHARGE, 3},
        {99.5, CURVE_CHARGE, 2},                                  // rounds to 100: the top edge of the area
        {100.4, CURVE_CHARGE, 2},     {-0.9, CURVE_CHARGE, 102},  // -0.4 truncates to 0
        {-5.0, CURVE_CHARGE, 106},   // -4.5 truncates to -4: 4 % below the bottom
        {-50.0, CURVE_CHARGE, 112},  // limited to -10
        {120.0, CURVE_CHARGE, -8},   // counts as 110
        {inf, CURVE_CHARGE, -8},      {-inf, CURVE_CHARGE, 112},
        {1e308, CURVE_CHARGE, -8},    {nan, CURVE_CHARGE, 102},
        {50.0, CURVE_DISCHARGE, 52},  {20.0, CURVE_DISCHARGE, 22},
        {99.5, CURVE_DISCHARGE, 102},  // the bottom edge: the far edge of the discharge curve
        {-5.0, CURVE_DISCHARGE, -2},  {120.0, CURVE_DISCHARGE, 112},
        {nan, CURVE_DISCHARGE, 2},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(ValueY(AREA_240, c.curve, c.value), c.y) << "value " << c.value << " curve " << c.curve;
    }
    // The percentage scales with the height, truncated: 50 % of 147 is 73.
    EXPECT_EQ(ValueY({0, 0, 240, 147}, CURVE_CHARGE, 50.0), 147 - 73);
}

// Gives each test a sawtooth of 0 to 60 in which no sample counts as measured, so smoothing acts
// only where the test itself marks samples as older or current.
class Smoothing : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int c = 0; c < CURVE_COUNT; ++c) {
            for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
                values[c][j] = 10.0 * (j % 7);
                states[c][j] = SAMPLE_PROJECTED;
            }
        }
    }
    // The reference: four ascending in-place passes of the three-point mean where all
    // three samples are measured.
    void Reference(int curve, int n, double* v) const
    {
        for (int pass = 0; pass < 4; ++pass) {
            // The bounds keep j - 1 and j + 1 inside the shown samples. The first and last are
            // therefore never replaced, and an n of 2 or less does nothing.
            for (int j = 1; j + 1 < n; ++j) {
                // Older and current samples count alike, so a stretch that changes from one to the
                // other is smoothed straight across the change.
                const auto measured = [&](int i) { return states[curve][i] == 3 || states[curve][i] == 4; };
                if (measured(j - 1) && measured(j) && measured(j + 1)) {
                    // The tests compare with EXPECT_EQ, so the order of the sum and the factor 1.0
                    // / 3.0 matter: dividing by 3 can differ in the last bit.
                    v[j] = (v[j - 1] + v[j] + v[j + 1]) * (1.0 / 3.0);
                }
            }
        }
    }
    double values[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::int32_t states[CURVE_COUNT][SAMPLES_PER_CURVE];
    // SetUp does not fill this. The tests read it up to the last sample, so SmoothCurves must
    // write every entry, including those past n.
    double smoothed[CURVE_COUNT][SAMPLES_PER_CURVE];
};

TEST_F(Smoothing, OnlyTheInsideOfMeasuredStretches)
{
    // Curve 0: measured 10..20 (older and current mixed), projected around it.
    for (int j = 10; j <= 20; ++j) {
        states[0][j] = j < 15 ? SAMPLE_OLDER : SAMPLE_CURRENT;
    }
    SmoothCurves(values, states, 240, smoothed);

    EXPECT_EQ(smoothed[0][10], values[0][10]);  // stretch ends keep their values
    EXPECT_EQ(smoothed[0][20], values[0][20]);
    EXPECT_EQ(smoothed[0][9], values[0][9]);
    EXPECT_EQ(smoothed[0][21], values[0][21]);
    double expected[SAMPLES_PER_CURVE];
    std::copy(values[0], values[0] + SAMPLES_PER_CURVE, expected);
    Reference(0, 240, expected);
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        EXPECT_EQ(smoothed[0][j], expected[j]) << "sample " << j;
    }
    // The plain mean of samples 14 to 16 is (0 + 10 + 20) / 3 = 10, the value already there. It
    // changes because sample 14 has just been replaced: the first pass makes that about 15.56 and
    // sample 15 about 15.19.
    EXPECT_NE(smoothed[0][15], values[0][15]);
    // Curve 1 has no measured stretch: a plain copy.
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        EXPECT_EQ(smoothed[1][j], values[1][j]);
    }
}

// Sample 50 is measured too, so only the limit n keeps sample 49 as it was. Sample 48 is still
// smoothed and uses 49 as its right neighbour.
TEST_F(Smoothing, NeverTheFirstOrLastShownSample)
{
    for (int c = 0; c < CURVE_COUNT; ++c) {
        for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
            states[c][j] = SAMPLE_OLDER;
        }
    }
    const int n = 50;
    SmoothCurves(values, states, n, smoothed);
    EXPECT_EQ(smoothed[0][0], values[0][0]);
    EXPECT_EQ(smoothed[0][n - 1], values[0][n - 1]);
    EXPECT_NE(smoothed[0][n - 2], values[0][n - 2]);
    for (int j = n; j < SAMPLES_PER_CURVE; ++j) {
        EXPECT_EQ(smoothed[1][j], values[1][j]) << "samples past n are not touched";
    }
    double expected[SAMPLES_PER_CURVE];
    std::copy(values[1], values[1] + SAMPLES_PER_CURVE, expected);
    Reference(1, n, expected);
    for (int j = 0; j < n; ++j) {
        EXPECT_EQ(smoothed[1][j], expected[j]) << "sample " << j;
    }
}

TEST_F(Smoothing, TwoSamplesOrFewerAreLeftAlone)
{
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        states[0][j] = SAMPLE_CURRENT;
    }
    // A count of zero or less can come from an area too narrow to show samples, so it must give a
    // plain copy and not an index error.
    for (int n : {-3, 0, 1, 2}) {
        SmoothCurves(values, states, n, smoothed);
        for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
            ASSERT_EQ(smoothed[0][j], values[0][j]) << "n " << n;
        }
    }
}

TEST_F(Smoothing, InPlaceAscendingPassesWorkedByHand)
{
    // Five measured samples, a spike at 1: each pass carries the value just replaced
    // into the next mean. Worked as fractions; a pass that averaged old values, or
    // walked downwards, gives other numbers.
    const int n = 5;
    const double spike[n] = {0, 9, 0, 0, 0};
    std::copy(spike, spike + n, values[0]);
    for (int j = 0; j < n; ++j) {
        states[0][j] = j % 2 == 0 ? SAMPLE_OLDER : SAMPLE_CURRENT;
    }
    SmoothCurves(values, states, n, smoothed);
    // The first pass gives 3, 1, 1/3 for samples 1 to 3, the second 4/3, 8/9, 11/27, the third
    // 20/27, 55/81, 88/243, and the fourth these values.
    const double expected[n] = {0, 115.0 / 243, 368.0 / 729, 632.0 / 2187, 0};
    for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(smoothed[0][j], expected[j], 1e-12) << "sample " << j;
    }
}

// Runs of one curve built from a state list; the remaining samples are empty.
struct RunCase {
    const char* name;
    std::vector<std::int32_t> states;
    std::vector<double> values;  // the rest of the curve is 50
    int n;
    std::vector<PlotRun> expected;
};

// Takes the curve through the same two steps as drawing, points first and then runs. SplitRuns
// gets no values, so it must find the curve's end from the rows of the points.
std::vector<PlotRun> Split(int curve, const RunCase& c)
{
    States states = {};
    Curve values;
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        states[j] = j < static_cast<int>(c.states.size()) ? c.states[j] : SAMPLE_EMPTY;
        // Both curves end where their stored value reaches 100.
        values[j] = j < static_cast<int>(c.values.size()) ? c.values[j] : 50.0;
    }
    PixelPoint points[CURVE_COUNT][SAMPLES_PER_CURVE];
    // The other curve stays at zero. It is placed as well, but its points are not used.
    double both[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
    std::copy(values, values + SAMPLES_PER_CURVE, both[curve]);
    PlaceCurvePoints(both, AREA_240, c.n, points);
    // A kept run has at least one segment of its own, so there are fewer runs than samples and
    // this array is large enough.
    PlotRun runs[SAMPLES_PER_CURVE];
    const int count = SplitRuns(curve, states, points[curve], AREA_240, c.n, runs);
    return std::vector<PlotRun>(runs, runs + count);
}

TEST(PlotRuns, SplitByStateJoinedAndEndedAtTheFarEdge)
{
    // A run starts at the last point of the run before it, so that the line has no gap: states 3 3
    // 4 4 give points 0..1 and then 1..3. An empty sample breaks this link, while an unknown state
    // keeps it: after 7 7 the next run starts at point 3. A sample at 100 ends the curve and is
    // itself left out.
    const RunCase cases[] = {
        {"colour changes share their point",
         {3, 3, 4, 4, 1, 1, 0},
         {},
         240,
         {{3, 0, 2}, {4, 1, 3}, {1, 3, 3}}},
        {"a one-point run leaves no mark", {3, 4, 4, 0}, {}, 240, {{4, 0, 3}}},
        {"a single sample between empties", {0, 1, 0}, {}, 240, {}},
        {"two adjacent samples", {0, 1, 1, 0}, {}, 240, {{1, 1, 2}}},
        {"an empty stretch does not end the walk",
         {1, 1, 0, 0, 1, 1},
         {50, 50, 100, 100, 50, 50},
         240,
         {{1, 0, 2}, {1, 4, 2}}},
        {"sample 0 at 100 draws nothing", {1, 1, 1, 1}, {99.5, 50, 50, 50}, 240, {}},
        {"an empty sample 0 at 100 is skipped", {0, 1, 1, 1}, {100, 50, 50, 50}, 240, {{1, 1, 3}}},
        {"the curve ends before it first reaches 100",
         {3, 3, 3, 3, 3},
         {50, 60, 100, 50, 50},
         240,
         {{3, 0, 2}}},
        {"120 counts as 110 and ends the curve", {1, 1, 1, 1}, {50, 50, 120, 50}, 240, {{1, 0, 2}}},
        {"only the shown samples", {2, 2, 2, 2, 2, 2}, {}, 4, {{2, 0, 4}}},
        {"unknown states are not drawn", {1, 1, 7, 7, 1}, {}, 240, {{1, 0, 2}, {1, 3, 2}}},
        {"nothing shown", {1, 1, 1}, {}, 0, {}},
    };
    // The far edge is the top for a charge and the bottom for a discharge, so the same values must
    // split alike on both.
    for (const RunCase& c : cases) {
        EXPECT_EQ(Split(CURVE_CHARGE, c), c.expected) << c.name << " (charge)";
        EXPECT_EQ(Split(CURVE_DISCHARGE, c), c.expected) << c.name << " (discharge)";
    }
}

TEST(PlotRuns, DefaultCurvesStopAtSamples199And125)
{
    // The store's defaults: charge 0.5 j, discharge 0.8 j capped at 100, all projected.
    double values[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::int32_t states[CURVE_COUNT][SAMPLES_PER_CURVE];
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        values[0][j] = 0.5 * j;
        values[1][j] = std::min(0.8 * j, 100.0);
        states[0][j] = states[1][j] = SAMPLE_PROJECTED;
    }
    double smoothed[CURVE_COUNT][SAMPLES_PER_CURVE];
    SmoothCurves(values, states, 240, smoothed);
    PixelPoint points[CURVE_COUNT][SAMPLES_PER_CURVE];
    PlaceCurvePoints(smoothed, AREA_240, 240, points);
    PlotRun runs[SAMPLES_PER_CURVE];
    // Sample 199 is 99.5, which rounds to 100 and ends the curve; sample 198 is 99. Projected
    // samples are not smoothed, so these values reach the points unchanged.
    ASSERT_EQ(SplitRuns(CURVE_CHARGE, states[0], points[0], AREA_240, 240, runs), 1);
    EXPECT_EQ(runs[0], (PlotRun{SAMPLE_PROJECTED, 0, 199}));  // points 0..198
    // Sample 125 is the first at 100. Sample 124 is 99.2, which rounds to 99 and is still drawn.
    ASSERT_EQ(SplitRuns(CURVE_DISCHARGE, states[1], points[1], AREA_240, 240, runs), 1);
    EXPECT_EQ(runs[0], (PlotRun{SAMPLE_PROJECTED, 0, 125}));  // points 0..124
}

TEST(PlotRuns, AFlatAreaEndsEveryNonEmptyCurveAtOnce)
{
    // Height 0: every point lies on both edges.
    const PixelRect flat{2, 2, 242, 2};
    States states;
    PixelPoint points[SAMPLES_PER_CURVE];
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        // The samples must not be empty here, because an empty one on the far edge is skipped and
        // does not end the curve.
        states[j] = SAMPLE_OLDER;
        points[j] = {2 + j, 2};
    }
    PlotRun runs[SAMPLES_PER_CURVE];
    EXPECT_EQ(SplitRuns(CURVE_CHARGE, states, points, flat, 240, runs), 0);
    EXPECT_EQ(SplitRuns(CURVE_DISCHARGE, states, points, flat, 240, runs), 0);
}

TEST(PlotColors, RunColourTable)
{
    struct ColorCase {
        int curve;
        std::int32_t state;
        bool drawn;
        RgbColor color;
    };
    const ColorCase cases[] = {
        {0, 0, false, {}},
        {1, 0, false, {}},
        {0, 1, true, {160, 160, 160}},
        {1, 1, true, {160, 160, 160}},
        {0, 2, true, {255, 0, 0}},
        {1, 2, true, {255, 0, 0}},
        {0, 3, true, {0, 192, 0}},
        {1, 3, true, {192, 192, 64}},
        {0, 4, true, {128, 255, 128}},
        {1, 4, true, {255, 255, 176}},
        {0, 5, false, {}},
        {1, -1, false, {}},
        {2, 1, false, {}},
    };
    for (const ColorCase& c : cases) {
        // No drawn case expects this colour, so a call that returns true without setting the
        // colour fails. What it holds after false is left open.
        RgbColor color{1, 2, 3};
        EXPECT_EQ(RunColor(c.curve, c.state, color), c.drawn) << c.curve << "/" << c.state;
        if (c.drawn) {
            EXPECT_EQ(color, c.color) << c.curve << "/" << c.state;
        }
    }
}

TEST(GaugeGeometry, BarHeights)
{
    struct GaugeCase {
        std::int32_t position, lower, upper, height, bar;
    };
    // The bar is (position - lower) * height / (upper - lower), truncated and kept within
    // 0..height. From INT_MIN to INT_MAX the differences do not fit in 32 bits. In the reversed
    // range both are negative: -50 / -100 of 147 is again 73.
    const GaugeCase cases[] = {
        {50, 0, 100, 147, 73},  // 73.5 truncated
        {0, 0, 100, 147, 0},
        {100, 0, 100, 147, 147},
        {150, 0, 100, 147, 147},  // never beyond the client area
        {-20, 0, 100, 147, 0},
        {50, 70, 70, 147, 0},  // empty range
        {0, 70, 70, 147, 0},
        {INT_MAX, INT_MIN, INT_MAX, 147, 147},  // no overflow in wide ranges
        {0, INT_MIN, INT_MAX, 1000, 500},
        {50, 0, 100, 0, 0},
        {50, 100, 0, 147, 73},  // a reversed range still measures from lower
    };
    for (const GaugeCase& c : cases) {
        EXPECT_EQ(GaugeBarHeight(c.position, c.lower, c.upper, c.height), c.bar)
            << c.position << " in " << c.lower << ".." << c.upper << " at " << c.height;
    }
}

TEST(GaugeGeometry, BarColours)
{
    EXPECT_EQ(GaugeBarColor(1), (RgbColor{255, 0, 0}));
    EXPECT_EQ(GaugeBarColor(2), (RgbColor{255, 255, 0}));
    EXPECT_EQ(GaugeBarColor(3), (RgbColor{0, 0, 255}));
    EXPECT_EQ(GaugeBarColor(4), (RgbColor{0, 255, 0}));
    // Numbers outside 1..4 fall back to grey, and INT_MIN shows that the number may not be used as
    // an index unchecked.
    for (int other : {0, 5, -1, INT_MIN}) {
        EXPECT_EQ(GaugeBarColor(other), (RgbColor{128, 128, 128})) << other;
    }
}

}  // namespace

}  // namespace voltrace
