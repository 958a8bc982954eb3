// SPDX-License-Identifier: MIT
#include "core/safe_convert.h"

#include <gtest/gtest.h>

#include <limits>

namespace voltrace {

namespace {

// Runs tables of doubles through three conversions to int and compares the results exactly. NaN
// comes out as 0 and a value past a limit stops at that limit, where a plain static_cast would be
// undefined behaviour.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int INT_LOW = std::numeric_limits<int>::min();
constexpr int INT_HIGH = std::numeric_limits<int>::max();

TEST(SafeConvert, TruncatesTowardZeroAndIsDefinedForEveryDouble)
{
    struct Case {
        double x;
        int expected;
    };
    // Both ends are tried with fractions: 2147483648.5 lies past the highest int and stops there,
    // while -2147483648.9 only has to lose its fraction to land on the lowest.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {-0.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
        {INF, INT_HIGH},
        {-INF, INT_LOW},
        {1e308, INT_HIGH},
        {-1e308, INT_LOW},
        {2147483647.0, INT_HIGH},
        {2147483646.9, 2147483646},
        {2147483648.5, INT_HIGH},
        {-2147483648.0, INT_LOW},
        {-2147483648.9, INT_LOW},
        {-2147483647.5, -2147483647},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateToInt(c.x), c.expected) << c.x;
    }
}

TEST(SafeConvert, LimitsToARange)
{
    struct Case {
        double x;
        int expected;
    };
    // -31.9 gives -31, so the fraction is dropped and not rounded into the limit. NaN gives 0,
    // which lies inside this range.
    const Case cases[] = {{2.6, 2},
                          {-31.9, -31},
                          {-32.5, -32},
                          {99.0, 32},
                          {INF, 32},
                          {-INF, -32},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateToIntInRange(c.x, -32, 32), c.expected) << c.x;
    }
}

TEST(SafeConvert, RoundsHalvesAwayFromZero)
{
    struct Case {
        double x;
        int expected;
    };
    // -2.5 tells the rounding apart from floor(x + 0.5), which would give -2.
    const Case cases[] = {{2.5, 3},        {-2.5, -3},        {2.49, 2},
                          {INF, INT_HIGH}, {-1e300, INT_LOW}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
    }
}

}  // namespace

}  // namespace voltrace
