// SPDX-License-Identifier: MIT
#pragma once

// The battery gauge's arithmetic: how high its bar stands and in which colour.

#include "core/plot_geometry.h"

#include <cstdint>

namespace voltrace {

inline constexpr int GAUGE_INITIAL_COLOR_STATE = 3;

// Bar colour of a colour state: 1 red, 2 yellow, 3 blue, 4 green, anything else grey.
RgbColor GaugeBarColor(int colorState);

// Height of the bar in a client area of the given height: (position - lower) *
// height / (upper - lower), truncated toward zero; 0 for an empty range. Limited to
// 0..height, so the bar never reaches outside the client area whatever the range.
std::int32_t GaugeBarHeight(std::int32_t position, std::int32_t lower, std::int32_t upper,
                            std::int32_t height);

}  // namespace voltrace
