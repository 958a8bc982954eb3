// SPDX-License-Identifier: MIT
#include "core/curve.h"

#include <cmath>
#include <limits>

namespace voltrace {

double PointOnLine(double base, double steps, double slope)
{
    const double plain = base + steps * slope;
    if (std::isfinite(plain) || !std::isfinite(base) || !std::isfinite(steps) || !std::isfinite(slope)) {
        return plain;
    }
    // A power of two: scaling by it is exact, and steps * slope at this scale cannot
    // overflow for any step count the curves use.
    constexpr double scale = 0x1p-64;
    const double scaled = (base * scale + steps * (slope * scale)) / scale;
    constexpr double largest = std::numeric_limits<double>::max();
    return scaled > largest ? largest : (scaled < -largest ? -largest : scaled);
}

void ShiftCurveFrom(CProfileStore& store, int curve, int index, double delta)
{
    constexpr double lowest = -100.0;
    constexpr double highest = 200.0;
    const CProfileStore::CurveWriter writer = store.WriteCurve(curve);
    double* values = writer.Values();
    std::int32_t* states = writer.States();
    for (int j = index < 0 ? 0 : index; j < SAMPLES_PER_CURVE; ++j) {
        const double x = values[j] + delta;
        if (x >= lowest && x <= highest) {
            values[j] = x;
            continue;
        }
        states[j] = SAMPLE_EMPTY;
        // NaN (from a delta that is not finite) cannot be limited; it is emptied like a
        // value that was, and stored as 0 so that it cannot spread through later shifts.
        values[j] = x < lowest ? lowest : (x > highest ? highest : 0.0);
    }
}

}  // namespace voltrace
