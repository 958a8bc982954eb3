// SPDX-License-Identifier: MIT
#include "linux/platform/power_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace voltrace {

namespace {

// Checks how a power reading and a pair of battery times become the five numeric fields of a
// status record. Each row of the table pairs a reading, mostly built by the helper for a present
// battery, with the fields expected from it, and one parameterised test compares them all. The
// rows cover the thresholds, rounding, percentages out of range and combinations in which line or
// charge state is unknown.
PowerReading Battery(LineState line, ChargeState state, std::optional<double> percent)
{
    PowerReading reading;
    reading.line = line;
    reading.battery = BatteryPresence::Present;
    reading.state = state;
    reading.percent = percent;
    return reading;
}

// The same times go into every case, so a row expecting -1 shows that the mapping withheld them,
// not that there were none.
constexpr BatteryTimes SOME_TIMES{5400, 10800};

// Rows are filled by position, so the order of the five numbers must stay line, flag, percentage,
// remaining time, full time. The name becomes part of the test's name and must be unique, with
// only letters, digits and underscores.
struct MappingCase {
    const char* name;
    PowerReading reading;
    int ac, flag, percent, life, fullLife;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const MappingCase& c)
{
    return out << c.name;
}

class MapPowerStatusTest : public testing::TestWithParam<MappingCase> {};

TEST_P(MapPowerStatusTest, FillsTheFiveFields)
{
    const MappingCase& c = GetParam();
    const PowerStatusRecord status = MapPowerStatus(c.reading, SOME_TIMES);
    EXPECT_EQ(status.ACLineStatus, c.ac);
    EXPECT_EQ(status.BatteryFlag, c.flag);
    EXPECT_EQ(status.BatteryLifePercent, c.percent);
    EXPECT_EQ(status.BatteryLifeTime, c.life);
    EXPECT_EQ(status.BatteryFullLifeTime, c.fullLife);
}

const double NaN = std::numeric_limits<double>::quiet_NaN();
using L = LineState;
using S = ChargeState;

// Flags add up: 1 is high, 2 low, 4 critical and 8 charging, so charging at 80 gives 1 + 8 = 9,
// charging at 20 gives 2 + 8 = 10, and 4 percent on battery gives 2 + 4 = 6. A slight overshoot
// such as 104 is cut to 100, while 250, negative or NaN values turn both percentage and flag into
// 255. Times appear only when the battery is taken to be draining and its percentage is known.
INSTANTIATE_TEST_SUITE_P(
    Readings, MapPowerStatusTest,
    testing::Values(
        MappingCase{"DischargingMidway", Battery(L::Offline, S::Discharging, 57), 0, 0, 57, 5400, 10800},
        MappingCase{"ChargingHigh", Battery(L::Online, S::Charging, 80), 1, 9, 80, -1, -1},
        MappingCase{"ChargingLow", Battery(L::Online, S::Charging, 20), 1, 10, 20, -1, -1},
        MappingCase{"FullyCharged", Battery(L::Online, S::Full, 100), 1, 1, 100, -1, -1},
        MappingCase{"HeldByChargeLimit", Battery(L::Online, S::NotCharging, 80), 1, 1, 80, -1, -1},
        MappingCase{"Critical", Battery(L::Offline, S::Discharging, 4), 0, 6, 4, 5400, 10800},
        MappingCase{"EmptyOnBattery", Battery(L::Offline, S::Empty, 0), 0, 6, 0, 5400, 10800},
        MappingCase{"Exactly66IsNotHigh", Battery(L::Offline, S::Discharging, 66), 0, 0, 66, 5400, 10800},
        MappingCase{"Exactly67IsHigh", Battery(L::Offline, S::Discharging, 67), 0, 1, 67, 5400, 10800},
        MappingCase{"Exactly33IsNotLow", Battery(L::Offline, S::Discharging, 33), 0, 0, 33, 5400, 10800},
        MappingCase{"Exactly32IsLow", Battery(L::Offline, S::Discharging, 32), 0, 2, 32, 5400, 10800},
        MappingCase{"Exactly5IsNotCritical", Battery(L::Offline, S::Discharging, 5), 0, 2, 5, 5400, 10800},
        // Flags follow the whole percentage shown, so the text and the flags agree.
        MappingCase{"RoundsDownBelowHalf", Battery(L::Offline, S::Discharging, 66.4), 0, 0, 66, 5400, 10800},
        MappingCase{"RoundsUpFromHalf", Battery(L::Offline, S::Discharging, 66.5), 0, 1, 67, 5400, 10800},
        MappingCase{"SmallOvershootIsFull", Battery(L::Online, S::Full, 104), 1, 1, 100, -1, -1},
        MappingCase{"WildPercentIsUnknown", Battery(L::Online, S::Charging, 250), 1, 255, 255, -1, -1},
        MappingCase{"NegativePercentIsUnknown", Battery(L::Offline, S::Discharging, -3), 0, 255, 255, -1, -1},
        MappingCase{"NaNPercentIsUnknown", Battery(L::Offline, S::Discharging, NaN), 0, 255, 255, -1, -1},
        MappingCase{"MissingPercentIsUnknown", Battery(L::Offline, S::Discharging, std::nullopt), 0, 255, 255,
                    -1, -1},
        MappingCase{"UnknownLineStillDischarges", Battery(L::Unknown, S::Discharging, 50), 255, 0, 50, 5400,
                    10800},
        MappingCase{"UnknownStateOnBatteryDischarges", Battery(L::Offline, S::Unknown, 50), 0, 0, 50, 5400,
                    10800},
        MappingCase{"UnknownStateOnMainsHasNoTimes", Battery(L::Online, S::Unknown, 50), 1, 0, 50, -1, -1},
        MappingCase{"NoBattery",
                    PowerReading{L::Online, BatteryPresence::Absent, S::Unknown, 50, {}, {}, {}, {}}, 1, 128,
                    255, -1, -1},
        MappingCase{"NothingKnown", PowerReading{}, 255, 255, 255, -1, -1}),
    [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

}  // namespace

}  // namespace voltrace
