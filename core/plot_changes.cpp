// SPDX-License-Identifier: MIT
#include "core/plot_changes.h"

#include <algorithm>
#include <climits>

namespace voltrace {

namespace {

// How far, in columns, the pixels of a changed stretch may reach beyond its ends: the
// line's own pixel on either side, and on a scaled screen the vertices placed on the
// screen's pixels, up to a logical pixel off.
constexpr std::int32_t REACH = 3;

// A stroked segment's start depends on the segment before it, and its end (the next
// one's start) on the direction of the one before that: a changed segment can change
// the next two segments' pixels as well.
constexpr int FOLLOWERS = 2;

// Segments of lead-in that move (repeated points do not): enough that the first
// segment to count is drawn as it would be from the run's start.
constexpr int LEAD_IN = 2;

}  // namespace

void TraceCurves(const CurveLayout& layout, CurveTrace& trace)
{
    trace.area = layout.area;
    trace.n = layout.n;
    std::fill(&trace.percent[0][0], &trace.percent[0][0] + CURVE_COUNT * SAMPLES_PER_CURVE, 0);
    std::fill(&trace.segment[0][0], &trace.segment[0][0] + CURVE_COUNT * SAMPLES_PER_CURVE, SAMPLE_EMPTY);
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int j = 0; j < layout.n; ++j) {
            trace.percent[curve][j] = PlotPercent(layout.smoothed[curve][j]);
        }
        for (int r = 0; r < layout.runCount[curve]; ++r) {
            // A run of count points draws the count - 1 segments from each point to the next.
            const PlotRun& run = layout.runs[curve][r];
            for (int i = run.first; i < run.first + run.count - 1; ++i) {
                trace.segment[curve][i] = run.state;
            }
        }
    }
}

int ChangedSpans(const CurveTrace& before, const CurveTrace& after, PixelSpan (&spans)[MAX_CHANGED_SPANS])
{
    const PixelRect& area = after.area;
    if (area.Width() <= 0 || area.Height() <= 0) {
        return 0;
    }
    if (!(before.area == area) || before.n != after.n) {
        spans[0] = {area.left, area.right};
        return 1;
    }
    const int n = after.n;
    int count = 0;
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        const int curveFirst = count;  // this curve's spans, in ascending order
        for (int i = 0; i + 1 < n; ++i) {
            const std::int32_t state = after.segment[curve][i];
            const bool changed =
                before.segment[curve][i] != state ||
                (state != SAMPLE_EMPTY && (before.percent[curve][i] != after.percent[curve][i] ||
                                           before.percent[curve][i + 1] != after.percent[curve][i + 1]));
            if (!changed) {
                continue;
            }
            const int last = std::min(i + 1 + FOLLOWERS, n - 1);
            const auto left = static_cast<std::int32_t>(
                std::max<std::int64_t>(std::int64_t{SampleX(area, i)} - REACH, INT32_MIN));
            const auto right = static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{SampleX(area, last)} + REACH + 1, INT32_MAX));
            if (count > curveFirst && spans[count - 1].right >= left) {
                spans[count - 1].right = std::max(spans[count - 1].right, right);
            } else {
                spans[count++] = {left, right};
            }
        }
    }
    // The second curve's spans follow the first's: sort and merge them into one list.
    std::sort(spans, spans + count, [](const PixelSpan& a, const PixelSpan& b) { return a.left < b.left; });
    int merged = 0;
    for (int k = 0; k < count; ++k) {
        if (merged > 0 && spans[merged - 1].right >= spans[k].left) {
            spans[merged - 1].right = std::max(spans[merged - 1].right, spans[k].right);
        } else {
            spans[merged++] = spans[k];
        }
    }
    return merged;
}

void RunStretch(const PixelPoint* points, const PlotRun& run, std::int32_t left, std::int32_t right,
                int& first, int& count)
{
    first = run.first;
    count = 0;
    const int end = run.first + run.count - 1;  // the run's last point
    // Vertices go left to right, so the segments that reach into the columns are one stretch.
    int from = run.first;
    while (from < end && std::int64_t{points[from + 1].x} + REACH < left) {
        ++from;
    }
    int to = from;  // the last point to stroke
    while (to < end && std::int64_t{points[to].x} - REACH < right) {
        ++to;
    }
    if (to <= from) {
        return;
    }
    for (int moving = 0; from > run.first && moving < LEAD_IN;) {
        --from;
        moving += points[from] == points[from + 1] ? 0 : 1;
    }
    first = from;
    count = to - from + 1;
}

}  // namespace voltrace
