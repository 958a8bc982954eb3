// SPDX-License-Identifier: MIT
#include "core/print_mapping.h"

namespace voltrace {

PrintPlacement MapWindowToPage(const PrinterPageMetrics& page, std::int32_t windowWidth,
                               std::int32_t windowHeight)
{
    PrintPlacement placement;
    // 64-bit intermediates: a printer can report large numbers, and nothing here may overflow.
    const std::int64_t originX = std::int64_t{page.dotsPerInchX} + page.offsetX;
    const std::int64_t originY = std::int64_t{page.dotsPerInchY} + page.offsetY;
    const std::int64_t viewportWidth = std::int64_t{page.printableWidth} - 2 * originX;
    const std::int64_t viewportHeight = std::int64_t{page.printableHeight} - originY;
    placement.originX = static_cast<std::int32_t>(originX);
    placement.originY = static_cast<std::int32_t>(originY);

    // A page too small for the margins, or an empty window, leaves nothing to draw into.
    if (viewportWidth <= 0 || viewportHeight <= 0 || windowWidth <= 0 || windowHeight <= 0 || originX < 0 ||
        originY < 0 || originX > INT32_MAX || originY > INT32_MAX) {
        return placement;
    }

    // The direction with the smaller scale keeps its extent; the other shrinks to match,
    // truncated towards zero as integer arithmetic does. The products are compared instead
    // of the quotients so that the choice is exact.
    if (viewportWidth * windowHeight <= viewportHeight * windowWidth) {
        placement.extentX = static_cast<std::int32_t>(viewportWidth);
        placement.extentY = static_cast<std::int32_t>(viewportWidth * windowHeight / windowWidth);
        placement.scale = static_cast<double>(viewportWidth) / windowWidth;
    } else {
        placement.extentX = static_cast<std::int32_t>(viewportHeight * windowWidth / windowHeight);
        placement.extentY = static_cast<std::int32_t>(viewportHeight);
        placement.scale = static_cast<double>(viewportHeight) / windowHeight;
    }
    placement.valid = true;
    return placement;
}

}  // namespace voltrace
