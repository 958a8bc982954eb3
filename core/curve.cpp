// SPDX-License-Identifier: MIT
#include "core/curve.h"

namespace voltrace {

void ShiftCurveFrom(CProfileStore& store, int curve, int index, double delta)
{
    constexpr double lowest = -100.0;
    constexpr double highest = 200.0;
    double* values = store.m_value[curve];
    std::int32_t* states = store.m_state[curve];
    for (int j = index < 0 ? 0 : index; j < SAMPLES_PER_CURVE; ++j) {
        const double x = values[j] + delta;
        if (x >= lowest && x <= highest) {
            values[j] = x;
            continue;
        }
        states[j] = SAMPLE_EMPTY;
        // NaN (from an infinite projection) cannot be limited; it is emptied like a
        // value that was, and stored as 0 so that it cannot spread through later shifts.
        values[j] = x < lowest ? lowest : (x > highest ? highest : 0.0);
    }
}

}  // namespace voltrace
