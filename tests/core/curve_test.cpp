// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace voltrace {

namespace {

// Checks three helpers for sample curves: which states count as measured, how a point on a
// straight line is found even when the arithmetic leaves the range of double, and how the tail of
// a curve is shifted. The line and shift tests walk a table of cases. Each shift case builds a
// fresh store on START, so no case sees values left behind by an earlier one.
constexpr std::int64_t START = 1'700'000'000;

TEST(Curve, MeasuredStatesAreTheOlderAndTheCurrentOnly)
{
    EXPECT_FALSE(IsMeasured(SAMPLE_EMPTY));
    EXPECT_FALSE(IsMeasured(SAMPLE_PROJECTED));
    EXPECT_FALSE(IsMeasured(SAMPLE_SPARE));
    EXPECT_TRUE(IsMeasured(SAMPLE_OLDER));
    EXPECT_TRUE(IsMeasured(SAMPLE_CURRENT));
    EXPECT_FALSE(IsMeasured(5));
    EXPECT_FALSE(IsMeasured(-1));
}

TEST(PointOnLine, IsThePlainSumOrTheNearestFiniteValue)
{
    constexpr double MAX = std::numeric_limits<double>::max();
    struct Case {
        double base;
        double steps;
        double slope;
        double point;
    };
    const Case cases[] = {
        {27.0, 212.0, 3.375, 742.5},
        {20.0, 20.0, -0.875, 2.5},
        {0.1, 3.0, 0.2, 0.1 + 3.0 * 0.2},  // the plain sum, rounding and all
        {MAX, 1.0, MAX, MAX},              // beyond the largest double: the largest
        {-MAX, 1.0, -MAX, -MAX},
        {0.0, 240.0, 1e307, MAX},
        {-1e307, 231.0, -1e307, -MAX},
        // The product overflows but the point does not: it is still found.
        {MAX, 6.0, -0x1p1021, 0x1p1022 - 0x1p971},
        {MAX, 8.0, -MAX / 4, -MAX},
        {-1e308, 2.0, 1e308, 1e308},
        {1e300, 0.0, MAX, 1e300},
    };
    for (const Case& c : cases) {
        const double point = PointOnLine(c.base, c.steps, c.slope);
        // Compared exactly and not within a tolerance: 0.1 + 3.0 * 0.2 must round just as the
        // plain expression does, and a limited point must be precisely MAX or -MAX.
        EXPECT_EQ(point, c.point) << c.base << " + " << c.steps << " * " << c.slope;
    }
}

TEST(ShiftCurveFrom, AddsAndLimitsFromTheIndexOn)
{
    struct Case {
        double value;
        double delta;
        double result;
        std::int32_t state;
    };
    // A sum that lands on a bound keeps its state, as -99.5 - 0.5 = -100 does. One that passes it,
    // such as -100.1, is limited and the sample marked empty. A NaN sum becomes 0 and is marked
    // empty too.
    const Case cases[] = {
        {199.5, 1.0, 200.0, SAMPLE_EMPTY},  // 200.5 is limited
        {199.5, 0.5, 200.0, SAMPLE_CURRENT},
        {-99.5, -0.5, -100.0, SAMPLE_CURRENT},
        {-99.5, -0.6, -100.0, SAMPLE_EMPTY},
        {10.0, 0.0, 10.0, SAMPLE_CURRENT},
        {10.0, std::numeric_limits<double>::infinity(), 200.0, SAMPLE_EMPTY},
        {10.0, std::numeric_limits<double>::quiet_NaN(), 0.0, SAMPLE_EMPTY},
    };
    for (const Case& c : cases) {
        TestProfileStore profiles(START);
        CProfileStore& store = *profiles;
        FillCurve(store, CURVE_CHARGE, c.value, SAMPLE_CURRENT);
        ShiftCurveFrom(store, CURVE_CHARGE, 100, c.delta);
        EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 99), c.value);
        EXPECT_EQ(store.State(CURVE_CHARGE, 99), SAMPLE_CURRENT);
        const auto label = ::testing::Message() << c.value << " + " << c.delta;
        // 100 is the first index that moves and 239 the last of the curve; together with the
        // untouched 99 above they catch a range that is off by one.
        for (const int j : {100, 239}) {
            EXPECT_EQ(store.State(CURVE_CHARGE, j), c.state) << label;
            if (std::isnan(c.result)) {
                EXPECT_TRUE(std::isnan(store.Value(CURVE_CHARGE, j))) << label;
            } else {
                EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, j), c.result) << label;
            }
        }
        EXPECT_DOUBLE_EQ(store.Value(CURVE_DISCHARGE, 100), 80.0) << "the other curve stays";
    }
}

TEST(ShiftCurveFrom, DoesNothingFromTheEnd)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    // SAMPLES_PER_CURVE is one past the last index, so nothing may move here. The call after it
    // starts at the last index and raises that sample alone.
    ShiftCurveFrom(store, CURVE_CHARGE, SAMPLES_PER_CURVE, 500.0);
    ShiftCurveFrom(store, CURVE_CHARGE, 239, 1.0);
    EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 238), 119.0);
    EXPECT_DOUBLE_EQ(store.Value(CURVE_CHARGE, 239), 120.5);
}

}  // namespace

}  // namespace voltrace
