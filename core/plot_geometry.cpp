// SPDX-License-Identifier: MIT
#include "core/plot_geometry.h"

#include "core/curve.h"
#include "core/safe_convert.h"

#include <algorithm>

namespace voltrace {

namespace {

// Must stay ascending: GridLineXs stops at the first minute that is not among the shown samples.
constexpr int GRID_MINUTES[PLOT_GRID_LINE_COUNT] = {30, 90, 150, 210};

// Index: state code 0..4. Empty samples are never drawn, so they have no entry.
constexpr RgbColor RUN_COLORS[CURVE_COUNT][5] = {
    {{}, {160, 160, 160}, {255, 0, 0}, {0, 192, 0}, {128, 255, 128}},
    {{}, {160, 160, 160}, {255, 0, 0}, {192, 192, 64}, {255, 255, 176}},
};

// The charge curve climbs to 100 at the top of the area and the discharge curve descends to it at
// the bottom, so the test flips with the curve. A point exactly on the edge counts as beyond.
bool BeyondFarEdge(int curve, const PixelPoint& point, const PixelRect& area)
{
    return curve == CURVE_CHARGE ? point.y <= area.top : point.y >= area.bottom;
}

}  // namespace

std::int32_t ToPixel(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

bool RunColor(int curve, std::int32_t state, RgbColor& color)
{
    // These checks keep both table indexes in range; on false, color is left as it was.
    if (curve < 0 || curve >= CURVE_COUNT || state < SAMPLE_PROJECTED || state > SAMPLE_CURRENT) {
        return false;
    }
    color = RUN_COLORS[curve][state];
    return true;
}

PixelRect PlotArea(const PixelRect& client)
{
    return client.Shrunk(2);
}

int ShownSampleCount(const PixelRect& area)
{
    // Goes negative for a client under four pixels wide, since PlotArea takes two off each side;
    // the loops over n samples then do nothing.
    return std::min(area.Width(), SAMPLES_PER_CURVE);
}

std::int32_t SampleX(const PixelRect& area, int j)
{
    // The scale is fixed at 240 samples per full width, whatever number is shown. An area 120 wide
    // shows 120 samples, and they end at column 59, halfway across.
    const std::int64_t product = static_cast<std::int64_t>(j) * area.Width();
    return ToPixel(static_cast<std::int64_t>(area.left) +
                   TruncateToInt(static_cast<double>(product) * (1.0 / 240.0)));
}

int GridLineXs(const PixelRect& area, int n, std::int32_t (&xs)[PLOT_GRID_LINE_COUNT])
{
    int count = 0;
    for (int minute : GRID_MINUTES) {
        if (minute >= n) {
            break;
        }
        xs[count++] = SampleX(area, minute);
    }
    return count;
}

void SmoothCurves(const double (&values)[CURVE_COUNT][SAMPLES_PER_CURVE],
                  const std::int32_t (&states)[CURVE_COUNT][SAMPLES_PER_CURVE], int n,
                  double (&smoothed)[CURVE_COUNT][SAMPLES_PER_CURVE])
{
    // The whole arrays are copied, so samples from n on, and those next to an unmeasured one, come
    // through unsmoothed.
    std::copy(&values[0][0], &values[0][0] + CURVE_COUNT * SAMPLES_PER_CURVE, &smoothed[0][0]);
    n = std::min(n, SAMPLES_PER_CURVE);
    for (int pass = 0; pass < PLOT_SMOOTHING_PASSES; ++pass) {
        for (int curve = 0; curve < CURVE_COUNT; ++curve) {
            const std::int32_t* state = states[curve];
            double* v = smoothed[curve];
            // In place and ascending: v[j - 1] already holds this pass's value.
            for (int j = 1; j <= n - 2; ++j) {
                if (IsMeasured(state[j - 1]) && IsMeasured(state[j]) && IsMeasured(state[j + 1])) {
                    // Each mean therefore leans on its already smoothed left neighbour: measured
                    // values 0, 0, 3, 0, 0 become 0, 1, 1.33, 0.44, 0 after one pass. Reversing
                    // the loop would change the picture.
                    v[j] = (v[j - 1] + v[j] + v[j + 1]) * (1.0 / 3.0);
                }
            }
        }
    }
}

std::int32_t PlotPercent(double value)
{
    // Adding a half makes the truncation below round: 42.6 becomes 43.1 and then 43. The limits
    // leave room past 100, so a vertex can lie outside the area.
    double a = value + 0.5;
    if (a >= 110.0) {
        a = 110.0;
    } else if (a < -10.0) {
        a = -10.0;
    }
    return TruncateToInt(a);  // NaN passes both tests and gives 0 here
}

std::int32_t PercentY(const PixelRect& area, int curve, std::int32_t percent)
{
    // In an area from row 2 to row 202, 25 percent is an offset of 50: row 152 on the charge
    // curve, row 52 on the discharge curve. At 100 percent the offset is the full height, which
    // lands exactly on the edge BeyondFarEdge tests.
    const std::int64_t offset = static_cast<std::int64_t>(percent) * area.Height() / 100;
    return curve == CURVE_CHARGE ? ToPixel(area.bottom - offset) : ToPixel(area.top + offset);
}

std::int32_t ValueY(const PixelRect& area, int curve, double value)
{
    return PercentY(area, curve, PlotPercent(value));
}

void PlaceCurvePoints(const double (&smoothed)[CURVE_COUNT][SAMPLES_PER_CURVE], const PixelRect& area, int n,
                      PixelPoint (&points)[CURVE_COUNT][SAMPLES_PER_CURVE])
{
    n = std::min(n, SAMPLES_PER_CURVE);
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int j = 0; j < n; ++j) {
            points[curve][j] = {SampleX(area, j), ValueY(area, curve, smoothed[curve][j])};
        }
    }
}

// One walk closes a run at each change of state. For states A A A B B followed by an empty sample
// it writes A as points 0..2 and B as points 2..4, sharing point 2. The points must have been
// placed in this same area, or the far-edge test stops at the wrong sample.
int SplitRuns(int curve, const std::int32_t (&states)[SAMPLES_PER_CURVE],
              const PixelPoint (&points)[SAMPLES_PER_CURVE], const PixelRect& area, int n,
              PlotRun (&runs)[SAMPLES_PER_CURVE])
{
    n = std::min(n, SAMPLES_PER_CURVE);
    if (n <= 0) {
        return 0;
    }
    int count = 0;
    const auto addRun = [&](std::int32_t state, int first, int last) {
        RgbColor unused;
        // RunColor serves here only to tell whether the state is drawn at all.
        if (last > first && RunColor(curve, state, unused)) {
            runs[count++] = {state, first, last - first + 1};
        }
    };

    std::int32_t runState = states[0];
    int runStart = 0;
    int j = 0;
    for (; j < n; ++j) {
        if (runState != SAMPLE_EMPTY && BeyondFarEdge(curve, points[j], area)) {
            break;  // the curve has reached 100: nothing from here on is drawn
        }
        if (j + 1 < n && states[j + 1] != runState) {
            const std::int32_t next = states[j + 1];
            if (runState != SAMPLE_EMPTY) {
                addRun(runState, runStart, j);
                // Starting at j shares the joint with the next run; before an empty stretch there
                // is nothing to join.
                runStart = next != SAMPLE_EMPTY ? j : j + 1;
            } else {
                runStart = j + 1;
            }
            runState = next;
        }
    }
    // j is n or the sample where the walk broke off, so j - 1 is the last point to keep in both
    // cases. An empty first sample at the break cannot occur, as empty states skip the edge test.
    if (runState != SAMPLE_EMPTY && runStart < j) {
        addRun(runState, runStart, j - 1);
    }
    return count;
}

}  // namespace voltrace
