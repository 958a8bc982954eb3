// SPDX-License-Identifier: MIT
#include "core/plot_changes.h"

#include <algorithm>
#include <climits>

namespace voltrace {

namespace {

// How far, in pixels, the pixels of a changed stretch may reach beyond its ends and
// beyond its vertices' rows: the line's own pixel on either side, and on a scaled screen
// the vertices placed on the screen's pixels, up to a logical pixel off.
constexpr std::int32_t REACH = 3;

// A stroked segment's start depends on the segment before it, and its end (the next
// one's start) on the direction of the one before that: a changed segment can change
// the next two segments' pixels as well.
constexpr int FOLLOWERS = 2;

// Segments of lead-in that move (repeated points do not): enough that the first
// segment to count is drawn as it would be from the run's start.
constexpr int LEAD_IN = 2;

// How wide a piece of a changed stretch may grow before the next piece starts. As one
// rectangle, a sloped line's change would be as tall as the slope: every column's
// height when the whole projected line moves. Pieces this wide keep the repaint a band
// along the line, in few enough rectangles that the paint and the puts to the X server
// stay cheap; and Qt's X11 backing store, which copies each rectangle it puts into a
// buffer that keeps its largest size, keeps a small one.
constexpr std::int64_t PIECE_COLUMNS = 48;

bool SegmentChanged(const CurveTrace& before, const CurveTrace& after, int curve, int i)
{
    const std::int32_t state = after.segment[curve][i];
    return before.segment[curve][i] != state ||
           (state != SAMPLE_EMPTY && (before.percent[curve][i] != after.percent[curve][i] ||
                                      before.percent[curve][i + 1] != after.percent[curve][i + 1]));
}

// Widens a piece's rows to vertex j of a curve in either trace, and the line's reach.
void AddVertexRows(PixelRect& piece, const CurveTrace& before, const CurveTrace& after, int curve, int j)
{
    for (const CurveTrace* trace : {&before, &after}) {
        const std::int64_t y = PercentY(after.area, curve, trace->percent[curve][j]);
        piece.top = std::min(piece.top, ToPixel(y - REACH));
        piece.bottom = std::max(piece.bottom, ToPixel(y + REACH + 1));
    }
}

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

int ChangedRects(const CurveTrace& before, const CurveTrace& after, PixelRect (&rects)[MAX_CHANGED_RECTS])
{
    const PixelRect& area = after.area;
    if (area.Width() <= 0 || area.Height() <= 0) {
        return 0;
    }
    if (!(before.area == area) || before.n != after.n) {
        rects[0] = {area.left, INT32_MIN, area.right, INT32_MAX};
        return 1;
    }
    const int n = after.n;
    int count = 0;
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        const int curveFirst = count;  // this curve's pieces, left to right
        int added = -1;                // the last vertex whose rows the latest piece holds
        for (int i = 0; i + 1 < n; ++i) {
            if (!SegmentChanged(before, after, curve, i)) {
                continue;
            }
            // Segments i .. last - 1 may change: their pixels lie between their vertices.
            const int last = std::min(i + 1 + FOLLOWERS, n - 1);
            const std::int32_t left = ToPixel(std::int64_t{SampleX(area, i)} - REACH);
            const std::int32_t right = ToPixel(std::int64_t{SampleX(area, last)} + REACH + 1);
            PixelRect* piece = count > curveFirst ? &rects[count - 1] : nullptr;
            if (piece == nullptr || piece->right < left ||
                std::int64_t{right} - piece->left > PIECE_COLUMNS) {
                piece = &rects[count++];
                *piece = {left, INT32_MAX, right, INT32_MIN};
                added = i - 1;
            }
            piece->right = std::max(piece->right, right);
            for (int j = std::max(i, added + 1); j <= last; ++j) {
                AddVertexRows(*piece, before, after, curve, j);
            }
            added = std::max(added, last);
        }
    }
    return count;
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
