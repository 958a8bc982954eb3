// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <cstdint>
#include <string>

namespace voltrace {

enum class BatteryWarningLevel { None, Low, Critical };

// What one reading warns of: the level reached, with the charge and the battery life
// left that the warning's text names.
struct BatteryWarning {
    BatteryWarningLevel level = BatteryWarningLevel::None;
    int percent = 0;
    std::int32_t secondsLeft = LIFE_TIME_UNKNOWN;
};

// Decides, reading by reading, when the battery warnings fire: each level once per
// discharge, when the charge on battery is at or below it. External power resets both,
// so the next discharge warns again. A reading that failed, or whose line status or
// percent is unknown, changes nothing. Falling past both levels in one reading (or a
// discharge that begins below the critical level) gives the critical warning alone and
// leaves the low one spent: the more urgent text says all the low one would.
class CBatteryWarnings {
public:
    BatteryWarning OnReading(const PowerStatusRecord& status, bool statusRead, int lowLevel,
                             int criticalLevel);

    bool LowGiven() const { return m_lowGiven; }
    bool CriticalGiven() const { return m_criticalGiven; }

private:
    bool m_lowGiven = false;
    bool m_criticalGiven = false;
};

// The warning's words: "Battery low: 14 %, about 0:25 left" or "Battery critical: 4 %",
// the time left as hours and minutes where it is known.
std::string BatteryWarningText(const BatteryWarning& warning);

}  // namespace voltrace
