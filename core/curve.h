// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"

#include <cstdint>

namespace voltrace {

// What the recorder, the extrapolation and the plot share about one stored curve.

// The time one sample stands for: one minute.
inline constexpr int SECONDS_PER_SAMPLE = 60;

// Whether a sample was measured (in this recording period or an earlier one), as
// opposed to empty, projected or spare.
inline bool IsMeasured(std::int32_t state)
{
    return state == SAMPLE_OLDER || state == SAMPLE_CURRENT;
}

// base + steps * slope, a point of a straight line through base. Where that sum
// overflows a double on the way, the same sum is taken at a smaller scale, so that the
// point is the finite double nearest to it, limited to the largest finite ones: finite
// arguments always give a finite point, and the same one as the plain sum whenever
// that one is finite.
double PointOnLine(double base, double steps, double slope);

// Adds delta to the values of one curve from index to the last sample, limiting them
// to -100..200; a sample that had to be limited becomes SAMPLE_EMPTY.
void ShiftCurveFrom(CProfileStore& store, int curve, int index, double delta);

}  // namespace voltrace
