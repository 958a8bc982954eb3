// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"

namespace voltrace {

// Curves as a recorded day leaves them: measured stretches in both states (smoothed,
// with runs changing colour), projected continuations and an empty tail.
inline void FillRecordedDay(CProfileStore& store)
{
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        store.SetValue(CURVE_CHARGE, j, 15.0 + 0.35 * j + (j % 7) * 0.4);
        store.SetState(CURVE_CHARGE, j,
                       j < 90 ? SAMPLE_OLDER
                              : (j < 150 ? SAMPLE_CURRENT : (j < 220 ? SAMPLE_PROJECTED : SAMPLE_EMPTY)));
        store.SetValue(CURVE_DISCHARGE, j, 5.0 + 0.3 * j + (j % 5) * 0.5);
        store.SetState(CURVE_DISCHARGE, j, (j / 40) % 2 == 0 ? SAMPLE_CURRENT : SAMPLE_OLDER);
    }
}

}  // namespace voltrace
