// SPDX-License-Identifier: MIT
#include "core/battery_wear.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

namespace voltrace {
namespace {

// Reported battery figures are checked for sense, summed over several batteries, and turned into a
// health percent and a key. Each row here pairs the figures given to CheckedWear with those it
// must hand back; an empty optional means unknown on the way in, and dropped or still unknown on
// the way out.
struct WearCase {
    const char* what;
    std::optional<double> full, design;
    std::optional<long long> cycles;
    std::optional<double> expectFull, expectDesign;
    std::optional<long long> expectCycles;
};

// The descriptions contain spaces, which gtest does not allow in test names, so the tests keep
// their default numbers and this text is printed as the parameter.
void PrintTo(const WearCase& c, std::ostream* out)
{
    *out << c.what;
}

class CheckedWearTest : public ::testing::TestWithParam<WearCase> {};

TEST_P(CheckedWearTest, KeepsOnlyFiguresThatCanBeTrue)
{
    const WearCase& c = GetParam();
    BatteryWear wear;
    wear.fullWh = c.full;
    wear.designWh = c.design;
    wear.cycles = c.cycles;
    const BatteryWear checked = CheckedWear(wear);
    // The comparison is exact on purpose: a figure that is kept must come back unchanged, and two
    // empty optionals count as equal.
    EXPECT_EQ(checked.fullWh, c.expectFull) << c.what;
    EXPECT_EQ(checked.designWh, c.expectDesign) << c.what;
    EXPECT_EQ(checked.cycles, c.expectCycles) << c.what;
}

// Every ordered comparison with NaN is false, so a check that only looks for values below zero
// would let it through.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Infinity passes a test for being above zero, yet as a design capacity it would give a health of
// 0 percent.
constexpr double Inf = std::numeric_limits<double>::infinity();

// Full capacity may reach 1.5 times the design: 78.0 against 52.0 stays, while 78.1 drops both
// capacities and keeps the cycles. A figure that is bad by itself is dropped alone.
INSTANTIATE_TEST_SUITE_P(
    Wear, CheckedWearTest,
    ::testing::Values(WearCase{"plain", 45.2, 52.0, 312, 45.2, 52.0, 312},
                      WearCase{"design zero", 45.2, 0.0, 3, 45.2, std::nullopt, 3},
                      WearCase{"design negative", 45.2, -52.0, 3, 45.2, std::nullopt, 3},
                      WearCase{"full at the limit", 78.0, 52.0, 0, 78.0, 52.0, 0},
                      WearCase{"full over the limit", 78.1, 52.0, 0, std::nullopt, std::nullopt, 0},
                      WearCase{"full above design, within it", 55.0, 52.0, 1, 55.0, 52.0, 1},
                      WearCase{"full negative", -1.0, 52.0, 1, std::nullopt, 52.0, 1},
                      WearCase{"full not a number", NaN, 52.0, 1, std::nullopt, 52.0, 1},
                      WearCase{"design infinite", 45.0, Inf, 1, 45.0, std::nullopt, 1},
                      WearCase{"cycles negative", 45.0, 52.0, -1, 45.0, 52.0, std::nullopt},
                      WearCase{"nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt}));

TEST(BatteryWear, HealthPercentNeedsBothCapacities)
{
    BatteryWear wear;
    wear.fullWh = 45.24;
    EXPECT_FALSE(HealthPercent(wear));
    wear.designWh = 52.0;
    ASSERT_TRUE(HealthPercent(wear));
    // 45.24 / 52.0 is 87 percent, but 45.24 has no exact binary form, hence the tolerance.
    EXPECT_NEAR(*HealthPercent(wear), 87.0, 1e-9);
}

TEST(BatteryWear, CombinedSumsCapacitiesAndDropsCycles)
{
    BatteryWear a;
    a.name = "BAT0";
    a.fullWh = 40.0;
    a.designWh = 50.0;
    a.cycles = 100;
    BatteryWear b = a;
    b.name = "BAT1";
    b.fullWh = 20.0;
    b.designWh = 20.0;
    b.cycles = 7;

    // A single battery passes through with its name and cycle count, which only a real combination
    // gives up.
    const BatteryWear single = CombinedWear({a});
    EXPECT_EQ(single.cycles, 100);
    EXPECT_EQ(single.name, "BAT0");

    const BatteryWear both = CombinedWear({a, b});
    EXPECT_EQ(both.fullWh, 60.0);
    EXPECT_EQ(both.designWh, 70.0);
    EXPECT_FALSE(both.cycles);

    // One missing design capacity empties both totals. Summing just the known figures would set 60
    // Wh full against 50 Wh design, a health of 120 percent.
    b.designWh.reset();
    const BatteryWear partly = CombinedWear({a, b});
    EXPECT_FALSE(partly.fullWh);
    EXPECT_FALSE(partly.designWh);
    EXPECT_FALSE(HealthPercent(CombinedWear({})));
}

// The first of serial, model and name that is filled in becomes the key. Commas, quotes and
// control characters are each replaced by one underscore, so the comma and quote after 12 give
// two, and the quote, newline and \x01 after 34 give three.
TEST(BatteryWear, KeyIsSerialThenModelThenNameAndSafeInCsv)
{
    BatteryWear wear;
    wear.name = "BAT0";
    EXPECT_EQ(WearKey(wear), "BAT0");
    wear.model = "5B10W13930";
    EXPECT_EQ(WearKey(wear), "5B10W13930");
    wear.serial = "12,\"34\"\n\x01";
    EXPECT_EQ(WearKey(wear), "12__34___");
}

}  // namespace
}  // namespace voltrace
