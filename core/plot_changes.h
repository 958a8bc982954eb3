// SPDX-License-Identifier: MIT
#pragma once

// Which part of the plot a change of the curves repaints. The recorder changes a few
// samples a minute, so repainting the whole plot each time would redraw mostly what
// the screen already shows; this finds the pixels the curves may change.

#include "core/curve_layout.h"
#include "core/plot_geometry.h"
#include "core/profile_store.h"

#include <cstdint>

namespace voltrace {

// What the curves look like on the plot, as far as their pixels go: for each shown
// sample the whole percent its vertex is placed at, and the state in which the stretch
// from it to the next sample is drawn (SAMPLE_EMPTY where nothing is drawn).
struct CurveTrace {
    PixelRect area;
    int n = 0;
    std::int32_t percent[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
    std::int32_t segment[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
};

// The trace of curves laid out for painting.
void TraceCurves(const CurveLayout& layout, CurveTrace& trace);

inline constexpr int MAX_CHANGED_RECTS = CURVE_COUNT * SAMPLES_PER_CURVE;

// Where a plot painted from `after` may differ from one painted from `before`: for each
// changed stretch of a curve, the columns its pixels may reach (a few past its ends) and
// the rows between its highest and its lowest vertex in either trace, widened as the
// columns are. Vertices below 0 or above 100 percent lie past the area's edges, and so
// may the rectangles. A sloped stretch comes in pieces a few dozen columns wide, each as
// tall as its own part of the slope, so that a line that moves across the whole plot
// repaints a band along it. Rectangles may overlap. Traces of different areas differ
// everywhere: the area's columns in every row. Returns the count.
int ChangedRects(const CurveTrace& before, const CurveTrace& after, PixelRect (&rects)[MAX_CHANGED_RECTS]);

// Which points of a run must be stroked so that columns left .. right - 1 come out as
// they would from stroking the whole run: the segments that reach into those columns,
// plus a lead-in of segments before them. A thin line's pixels lie within a column of
// its segment's ends, and where a segment starts depends on the direction and last pixel
// of the segments before it, so the lead-in carries two segments that move (repeated
// points do not). Sets first and count within the run; count < 2 draws nothing.
void RunStretch(const PixelPoint* points, const PlotRun& run, std::int32_t left, std::int32_t right,
                int& first, int& count);

}  // namespace voltrace
