// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/led_strip_pattern.h"

#include <QColor>

#include <array>

namespace voltrace {

// The centre shade of each of the LED images.
inline const std::array<QColor, LED_IMAGE_COUNT> LED_CENTRE = [] {
    std::array<QColor, LED_IMAGE_COUNT> centres;
    for (int image = 0; image < LED_IMAGE_COUNT; ++image) {
        const LedRgb& c = LED_SHADES[image].c;
        centres[image] = QColor(c.red, c.green, c.blue);
    }
    return centres;
}();

}  // namespace voltrace
