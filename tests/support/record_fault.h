// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"

#include <cmath>
#include <cstdint>

namespace voltrace {

// Why the record is not one the program can go on with, or nullptr when it is: every
// state must be a known code, every value finite, the write position of an active
// curve inside it. Plain loops, so that the check stays cheap next to the work tested.
inline const char* RecordFault(const CProfileStore& store)
{
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            const std::int32_t state = store.State(curve, i);
            if (state < SAMPLE_EMPTY || state > SAMPLE_CURRENT) {
                return "a state code outside 0..4";
            }
            if (!std::isfinite(store.Value(curve, i))) {
                return "a value that is not finite";
            }
        }
        if (store.Active(curve) != 0 &&
            (store.WritePos(curve) < 0 || store.WritePos(curve) > SAMPLES_PER_CURVE)) {
            return "an active curve's write position outside it";
        }
    }
    return nullptr;
}

}  // namespace voltrace
