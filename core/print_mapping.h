// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace voltrace {

// What the printer reports about its page, in device units (dots).
struct PrinterPageMetrics {
    std::int32_t printableWidth = 0;   // HORZRES: width of the printable area
    std::int32_t printableHeight = 0;  // VERTRES: height of the printable area
    std::int32_t offsetX = 0;       // PHYSICALOFFSETX: printable area's distance from the paper's left edge
    std::int32_t offsetY = 0;       // PHYSICALOFFSETY: printable area's distance from the paper's top edge
    std::int32_t dotsPerInchX = 0;  // LOGPIXELSX
    std::int32_t dotsPerInchY = 0;  // LOGPIXELSY
};

// Where a window's picture lands on the printed page, in device units measured from
// the printable area's top-left corner, and how much one window pixel is enlarged.
struct PrintPlacement {
    bool valid = false;        // false when there is nothing sensible to draw into
    std::int32_t originX = 0;  // one inch plus the left offset
    std::int32_t originY = 0;  // one inch plus the top offset
    std::int32_t extentX = 0;  // the picture's width after keeping its proportions
    std::int32_t extentY = 0;  // the picture's height after keeping its proportions
    double scale = 0.0;        // device units per window pixel, the same across and down
};

// Maps a window of windowWidth x windowHeight pixels onto the page isotropically: the
// available area starts one inch plus the physical offset from the printable area's corner,
// is as wide as the printable width less that margin on both sides and reaches down to the
// printable area's bottom edge; the smaller of the two scales keeps the proportions.
PrintPlacement MapWindowToPage(const PrinterPageMetrics& page, std::int32_t windowWidth,
                               std::int32_t windowHeight);

}  // namespace voltrace
