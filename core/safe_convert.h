// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace voltrace {

// Double-to-integer conversions that are defined for every double. A plain cast is
// undefined behaviour for NaN, infinities and values outside the target's range, and
// values loaded from the data file or projected from them can be any of those.

// Truncates toward zero like a cast; NaN gives 0, values beyond the int range give
// the nearest end of it (so +inf gives INT_MAX and -inf INT_MIN).
constexpr int TruncateToInt(double x)
{
    if (x != x) {
        return 0;
    }
    // Both limits are exactly representable as doubles, and every double strictly
    // between them truncates to a value inside the range.
    constexpr double lowest = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<int>::max());
    if (x <= lowest) {
        return std::numeric_limits<int>::min();
    }
    if (x >= highest) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(x);
}

// TruncateToInt, then limited to lo..hi (lo <= hi).
constexpr int TruncateToIntInRange(double x, int lo, int hi)
{
    const int truncated = TruncateToInt(x);
    return truncated < lo ? lo : (truncated > hi ? hi : truncated);
}

// Rounds to the nearest integer, halves away from zero, with TruncateToInt's rules
// for NaN and out-of-range values.
inline int RoundToInt(double x)
{
    return TruncateToInt(std::round(x));
}

}  // namespace voltrace
