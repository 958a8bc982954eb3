// SPDX-License-Identifier: MIT
#include "core/gauge_geometry.h"

#include <algorithm>

namespace voltrace {

// Turns a state code into a bar colour, grey outside 1..4, and a position within a range into a
// bar height.
RgbColor GaugeBarColor(int colorState)
{
    switch (colorState) {
    case 1: return {255, 0, 0};
    case 2: return {255, 255, 0};
    case 3: return {0, 0, 255};
    case 4: return {0, 255, 0};
    default: return {128, 128, 128};
    }
}

std::int32_t GaugeBarHeight(std::int32_t position, std::int32_t lower, std::int32_t upper,
                            std::int32_t height)
{
    if (lower == upper || height <= 0) {
        return 0;
    }
    // 64 bits: with wide ranges the 32-bit product would overflow.
    const std::int64_t bar =
        (static_cast<std::int64_t>(position) - lower) * height / (static_cast<std::int64_t>(upper) - lower);
    // With range 0..100 and height 50, position 30 gives 15, while 130 gives 65 and is cut to 50.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(bar, 0, height));
}

}  // namespace voltrace
