// SPDX-License-Identifier: MIT
#include "core/curve_layout.h"

#include <algorithm>
#include <cstring>

namespace voltrace {

// Rebuilds a plot layout only when the area or the store's samples differ from the copies kept in
// the layout. The copies are refreshed first, and the later stages work from them, not from the
// store.
bool LayOutCurves(const CProfileStore& store, const PixelRect& area, CurveLayout& layout)
{
    // Compared as bytes: a NaN sample equals itself, so it does not defeat the reuse.
    if (layout.valid && layout.area == area &&
        std::memcmp(layout.values, store.Values(), sizeof layout.values) == 0 &&
        std::memcmp(layout.states, store.States(), sizeof layout.states) == 0) {
        return false;
    }
    std::memcpy(layout.values, store.Values(), sizeof layout.values);
    std::memcpy(layout.states, store.States(), sizeof layout.states);
    layout.valid = true;
    layout.area = area;
    layout.n = std::max(0, ShownSampleCount(area));
    std::fill(layout.runCount, layout.runCount + CURVE_COUNT, 0);
    // An area that shows no samples still leaves a valid layout, with run counts of zero so that
    // older runs are not used.
    if (layout.n == 0) {
        return true;
    }
    // Each stage reads the one before: smoothed values, then points, then runs.
    SmoothCurves(layout.values, layout.states, layout.n, layout.smoothed);
    PlaceCurvePoints(layout.smoothed, area, layout.n, layout.points);
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        layout.runCount[curve] =
            SplitRuns(curve, layout.states[curve], layout.points[curve], area, layout.n, layout.runs[curve]);
    }
    return true;
}

}  // namespace voltrace
