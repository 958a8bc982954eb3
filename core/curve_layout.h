// SPDX-License-Identifier: MIT
#pragma once

#include "core/plot_geometry.h"
#include "core/profile_store.h"

namespace voltrace {

// Both curves as a paint draws them in one plot area: smoothed, placed on the area's
// pixels and split into coloured runs, beside the samples they were made from. The
// plot lays its curves out once per change of the store: a repaint of unchanged curves
// (the pointer over the plot, a second paint of the same minute) uses the layout again.
struct CurveLayout {
    bool valid = false;
    PixelRect area;
    int n = 0;  // shown samples, 0 when nothing is drawn
    double smoothed[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
    PixelPoint points[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
    PlotRun runs[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
    int runCount[CURVE_COUNT] = {};
    // The store's samples the layout was made from.
    double values[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
    std::int32_t states[CURVE_COUNT][SAMPLES_PER_CURVE] = {};
};

// Brings the layout up to date with the store's curves in this area. A layout made from
// the same samples for the same area is kept as it is; returns whether it was made anew.
bool LayOutCurves(const CProfileStore& store, const PixelRect& area, CurveLayout& layout);

}  // namespace voltrace
