// SPDX-License-Identifier: MIT
#include "core/battery_warning.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace voltrace {

namespace {

// Each walk below feeds a row of made-up power readings to one CBatteryWarnings and checks the
// level that every reading gives; two further tests cover levels changed midway and the warning
// text. Both levels are percentages handed to OnReading with each reading, and both are inclusive:
// with these values 16 stays quiet and 15 warns low, 6 is still only low and 5 is critical.
constexpr int LOW = 15;
constexpr int CRITICAL = 5;

// One reading of a walk: the line status, the percent and whether the read worked.
struct Reading {
    // The walks fill these fields by position, so their order matters, and a row that sets the
    // flag must also spell out the read result before it.
    std::uint8_t line;
    std::uint8_t percent;
    // The level due at this reading, given all the earlier readings of the same walk.
    BatteryWarningLevel expected;
    // False makes OnReading ignore the numbers. The failed read in the walks says mains at 14; if
    // it counted, it would reset the low warning and the 13 after it would warn again.
    bool read = true;
    // The low bit is set even at 20 percent and on mains, where nothing is expected, so a warning
    // has to come from the percent and not from this bit.
    std::uint8_t flag = BATTERY_BIT_LOW;
};

constexpr std::uint8_t BATTERY = POWER_LINE_OFFLINE;
constexpr std::uint8_t MAINS = POWER_LINE_ONLINE;
constexpr std::uint8_t NO_LINE = POWER_LINE_UNKNOWN;
constexpr auto NONE = BatteryWarningLevel::None;
constexpr auto WARN_LOW = BatteryWarningLevel::Low;
constexpr auto WARN_CRITICAL = BatteryWarningLevel::Critical;

struct Walk {
    // Doubles as the test's name, so it must be unique and hold only letters, digits and
    // underscores, as gtest demands.
    const char* name;
    std::vector<Reading> readings;
};

// A walk is named by its name in test listings, not by its bytes.
void PrintTo(const Walk& walk, std::ostream* out)
{
    *out << walk.name;
}

class BatteryWarningWalk : public testing::TestWithParam<Walk> {};

TEST_P(BatteryWarningWalk, FiresWhereExpected)
{
    // One object has to live through the whole walk, because it remembers which warnings were
    // already given. A new one for each reading would warn at 14 right after warning at 15.
    CBatteryWarnings warnings;
    const Walk& walk = GetParam();
    for (std::size_t i = 0; i < walk.readings.size(); ++i) {
        const Reading& r = walk.readings[i];
        PowerStatusRecord status;
        status.ACLineStatus = r.line;
        status.BatteryLifePercent = r.percent;
        status.BatteryFlag = r.flag;
        // 25 minutes in every reading, so the check of secondsLeft below shows that the time is
        // carried over from the status.
        status.BatteryLifeTime = 1500;
        const BatteryWarning warning = warnings.OnReading(status, r.read, LOW, CRITICAL);
        // The cast makes the message show a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(warning.level, r.expected) << "reading " << i << " at " << int(r.percent) << " %";
        // Percent and time are checked only for a warning that fires; what they hold beside None
        // is left open.
        if (warning.level != NONE) {
            EXPECT_EQ(warning.percent, r.percent);
            EXPECT_EQ(warning.secondsLeft, 1500);
        }
    }
}

// A level fires at the first battery reading at or below it, then stays quiet until a mains
// reading resets it; rising above it is not enough. Falling from 20 to 4 gives critical alone and
// uses up low too, so a later 12 is quiet. A reading that is unknown, failed or charging without
// mains changes nothing: after 10 while charging, the next 10 on battery still warns low.
INSTANTIATE_TEST_SUITE_P(
    Crossings, BatteryWarningWalk,
    testing::Values(
        Walk{"FallingThroughBothLevelsWarnsOnceAtEach",
             {{BATTERY, 17, NONE},
              {BATTERY, 16, NONE},
              {BATTERY, 15, WARN_LOW},
              {BATTERY, 14, NONE},
              {BATTERY, 6, NONE},
              {BATTERY, 5, WARN_CRITICAL},
              {BATTERY, 4, NONE},
              {BATTERY, 0, NONE}}},
        Walk{"ChargeWobblingAroundALevelDoesNotWarnAgain",
             {{BATTERY, 15, WARN_LOW},
              {BATTERY, 16, NONE},
              {BATTERY, 15, NONE},
              {BATTERY, 16, NONE},
              {BATTERY, 14, NONE},
              {BATTERY, 5, WARN_CRITICAL},
              {BATTERY, 6, NONE},
              {BATTERY, 5, NONE}}},
        Walk{"BothLevelsCrossedInOneStepGiveTheCriticalWarningAlone",
             {{BATTERY, 20, NONE}, {BATTERY, 4, WARN_CRITICAL}, {BATTERY, 3, NONE}, {BATTERY, 12, NONE}}},
        Walk{"UnpluggedBelowCriticalWarnsCriticalAtOnce",
             {{MAINS, 3, NONE}, {MAINS, 3, NONE}, {BATTERY, 3, WARN_CRITICAL}, {BATTERY, 2, NONE}}},
        Walk{"MainsResetsBothForTheNextDischarge",
             {{BATTERY, 14, WARN_LOW},
              {BATTERY, 4, WARN_CRITICAL},
              {MAINS, 4, NONE},
              {BATTERY, 4, WARN_CRITICAL},
              {MAINS, 30, NONE},
              {BATTERY, 15, WARN_LOW}}},
        Walk{"NothingOnMainsHoweverLow",
             {{MAINS, 15, NONE}, {MAINS, 5, NONE}, {MAINS, 1, NONE}, {MAINS, 0, NONE}}},
        Walk{"UnknownPercentNeitherWarnsNorResets",
             {{BATTERY, 14, WARN_LOW},
              {BATTERY, PERCENT_UNKNOWN, NONE},
              {BATTERY, 13, NONE},
              {BATTERY, PERCENT_UNKNOWN, NONE},
              {BATTERY, 5, WARN_CRITICAL}}},
        Walk{"UnknownLineStatusNeitherWarnsNorResets",
             {{NO_LINE, 10, NONE}, {BATTERY, 10, WARN_LOW}, {NO_LINE, 50, NONE}, {BATTERY, 9, NONE}}},
        Walk{"AFailedReadNeitherWarnsNorResets",
             {{BATTERY, 14, WARN_LOW},
              {MAINS, 14, NONE, false},
              {BATTERY, 13, NONE},
              {BATTERY, 4, WARN_CRITICAL}}},
        Walk{"ChargingWithoutMainsDoesNotWarn",
             {{BATTERY, 10, NONE, true, BATTERY_BIT_CHARGING | BATTERY_BIT_LOW}, {BATTERY, 10, WARN_LOW}}},
        Walk{"AStartAlreadyBelowLowWarnsAtTheFirstReading", {{BATTERY, 9, WARN_LOW}, {BATTERY, 9, NONE}}},
        Walk{"PercentJustAboveALevelStaysQuiet",
             {{BATTERY, 16, NONE}, {BATTERY, 16, NONE}, {MAINS, 6, NONE}, {BATTERY, 6, WARN_LOW}}}),
    [](const testing::TestParamInfo<Walk>& info) { return std::string(info.param.name); });

// A charge of 18 is above the low level of 15, so it is quiet. The same 18 warns once the level
// passed in is 20, with no reset needed, since low had not fired yet.
TEST(BatteryWarnings, LevelsChangedDuringADischargeApplyFromTheNextReading)
{
    CBatteryWarnings warnings;
    PowerStatusRecord status;
    status.ACLineStatus = BATTERY;
    status.BatteryLifePercent = 18;
    EXPECT_EQ(warnings.OnReading(status, true, LOW, CRITICAL).level, NONE);
    // The user raised the low level above the present charge.
    EXPECT_EQ(warnings.OnReading(status, true, 20, CRITICAL).level, WARN_LOW);
    // The warning under the new level is used up like any other, so an unchanged reading does not
    // repeat it.
    EXPECT_EQ(warnings.OnReading(status, true, 20, CRITICAL).level, NONE);
}

// Time is shown as hours and two-digit minutes with the seconds cut off, not rounded: 25 * 60 + 59
// still gives 0:25, and 7500 seconds give 2:05. Zero is a known time and prints 0:00, while the
// unknown value and any other negative one, such as -7, leave out the time part.
TEST(BatteryWarnings, TextNamesPercentAndTimeLeft)
{
    const struct {
        BatteryWarningLevel level;
        int percent;
        std::int32_t seconds;
        const char* text;
    } cases[] = {
        {WARN_LOW, 14, 25 * 60, "Battery low: 14 %, about 0:25 left"},
        {WARN_LOW, 14, 25 * 60 + 59, "Battery low: 14 %, about 0:25 left"},
        {WARN_CRITICAL, 4, 6 * 60, "Battery critical: 4 %, about 0:06 left"},
        {WARN_LOW, 15, 2 * 3600 + 5 * 60, "Battery low: 15 %, about 2:05 left"},
        {WARN_CRITICAL, 0, 0, "Battery critical: 0 %, about 0:00 left"},
        {WARN_LOW, 12, LIFE_TIME_UNKNOWN, "Battery low: 12 %"},
        {WARN_CRITICAL, 3, -7, "Battery critical: 3 %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatteryWarningText({c.level, c.percent, c.seconds}), c.text);
    }
}

}  // namespace

}  // namespace voltrace
