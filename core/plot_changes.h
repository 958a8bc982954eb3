// SPDX-License-Identifier: MIT
#pragma once

// Which part of the plot a change of the curves repaints. The recorder changes a few
// samples a minute, so repainting the whole plot each time would redraw mostly what
// the screen already shows; this finds the columns whose curve pixels may differ.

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

// Columns left .. right - 1 of a control.
struct PixelSpan {
    std::int32_t left = 0;
    std::int32_t right = 0;
    friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

inline constexpr int MAX_CHANGED_SPANS = CURVE_COUNT * SAMPLES_PER_CURVE;

// The columns in which a plot painted from `after` may differ from one painted from
// `before`, as spans in ascending order that neither overlap nor touch. A span may reach
// a few columns past the area, where a line's pixels can lie; the curves' pixels may lie
// in any row (values below 0 or above 100 are drawn past the area's edges). Traces of
// different areas differ everywhere: the whole area. Returns the count.
int ChangedSpans(const CurveTrace& before, const CurveTrace& after, PixelSpan (&spans)[MAX_CHANGED_SPANS]);

// Which points of a run must be stroked so that columns left .. right - 1 come out as
// they would from stroking the whole run: the segments that reach into those columns,
// plus a lead-in of segments before them. A thin line's pixels lie within a column of
// its segment's ends, and where a segment starts depends on the direction and last pixel
// of the segments before it, so the lead-in carries two segments that move (repeated
// points do not). Sets first and count within the run; count < 2 draws nothing.
void RunStretch(const PixelPoint* points, const PlotRun& run, std::int32_t left, std::int32_t right,
                int& first, int& count);

}  // namespace voltrace
