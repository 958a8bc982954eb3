// SPDX-License-Identifier: MIT
#include "core/print_mapping.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace voltrace {

namespace {

struct MappingCase {
    const char* name;
    PrinterPageMetrics page;
    int windowWidth;
    int windowHeight;
    PrintPlacement expected;
};

// 600 dpi, printable 4800 x 6300, offsets 150: margins of 750, viewport 3300 x 5550.
constexpr PrinterPageMetrics PAGE_600{4800, 6300, 150, 150, 600, 600};

void PrintTo(const MappingCase& c, std::ostream* out)
{
    *out << c.name;
}

class MapWindowToPageTest : public testing::TestWithParam<MappingCase> {};

TEST_P(MapWindowToPageTest, PlacesAndScalesThePicture)
{
    const MappingCase& c = GetParam();
    const PrintPlacement got = MapWindowToPage(c.page, c.windowWidth, c.windowHeight);
    EXPECT_EQ(got.valid, c.expected.valid);
    EXPECT_EQ(got.originX, c.expected.originX);
    EXPECT_EQ(got.originY, c.expected.originY);
    EXPECT_EQ(got.extentX, c.expected.extentX);
    EXPECT_EQ(got.extentY, c.expected.extentY);
    EXPECT_DOUBLE_EQ(got.scale, c.expected.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapWindowToPageTest,
    testing::Values(
        // The width decides (6.6 < 5550 / 400): 3300 x 2640 at (750, 750).
        MappingCase{"WorkedExample", PAGE_600, 500, 400, {true, 750, 750, 3300, 2640, 6.6}},
        // The height decides: the picture reaches the printable area's bottom edge
        // (750 + 5550 = 6300) and its width shrinks, truncated: 5550 * 200 / 500 = 2220.
        MappingCase{"TallWindowEndsAtBottomEdge", PAGE_600, 200, 500, {true, 750, 750, 2220, 5550, 11.1}},
        // Truncation of the shrunk extent: 3300 * 333 / 499 = 2202.2...
        MappingCase{"ShrunkExtentTruncates", PAGE_600, 499, 333, {true, 750, 750, 3300, 2202, 3300.0 / 499}},
        // Both scales equal: the full viewport is used.
        MappingCase{"ExactFit", PAGE_600, 3300, 5550, {true, 750, 750, 3300, 5550, 1.0}},
        // Different resolutions and offsets across and down give different margins.
        MappingCase{"UnequalOffsetsAndResolutions",
                    PrinterPageMetrics{2400, 3200, 50, 100, 300, 600},
                    400,
                    300,
                    {true, 350, 700, 1700, 1275, 4.25}},
        // Margins of one inch on both sides leave no width: nothing to draw into.
        MappingCase{"PageNarrowerThanMargins",
                    PrinterPageMetrics{1200, 6300, 0, 0, 600, 600},
                    500,
                    400,
                    {false, 600, 600, 0, 0, 0.0}},
        MappingCase{"PageShorterThanTopMargin",
                    PrinterPageMetrics{4800, 600, 150, 0, 600, 600},
                    500,
                    400,
                    {false, 750, 600, 0, 0, 0.0}},
        MappingCase{"EmptyWindow", PAGE_600, 0, 400, {false, 750, 750, 0, 0, 0.0}},
        MappingCase{"NegativeWindowHeight", PAGE_600, 500, -1, {false, 750, 750, 0, 0, 0.0}},
        // Huge device numbers must not overflow the arithmetic.
        MappingCase{"LargeDeviceNumbers",
                    PrinterPageMetrics{2000000000, 2000000000, 0, 0, 1000, 1000},
                    1000,
                    1000,
                    {true, 1000, 1000, 1999998000, 1999998000, 1999998.0}}),
    [](const testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace voltrace
