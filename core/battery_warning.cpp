// SPDX-License-Identifier: MIT
#include "core/battery_warning.h"

#include <cstdio>

namespace voltrace {

namespace {

// Turns power readings into at most one warning each, and words a warning as text. OnReading drops
// readings it cannot judge, then compares the charge with the caller's two levels. Two latches
// carried from call to call keep a level from firing again until a reading shows external power.
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int MINUTES_PER_HOUR = 60;
constexpr int PERCENT_FULL = 100;

}  // namespace

BatteryWarning CBatteryWarnings::OnReading(const PowerStatusRecord& status, bool statusRead, int lowLevel,
                                           int criticalLevel)
{
    BatteryWarning warning;
    if (!statusRead) {
        return warning;
    }
    if (status.ACLineStatus == POWER_LINE_ONLINE) {
        m_lowGiven = false;
        m_criticalGiven = false;
        return warning;
    }
    // Unknown flags say nothing about charging, so their bits are not tested and such a reading
    // can still warn.
    const bool charging =
        status.BatteryFlag != BATTERY_FLAGS_UNKNOWN && (status.BatteryFlag & BATTERY_BIT_CHARGING) != 0;
    if (status.ACLineStatus != POWER_LINE_OFFLINE || charging || status.BatteryLifePercent > PERCENT_FULL) {
        return warning;
    }
    const int percent = status.BatteryLifePercent;
    warning.percent = percent;
    warning.secondsLeft = status.BatteryLifeTime;
    // Critical is tested first. With levels 20 and 5, readings of 18, 15 and 4 give Low, None and
    // Critical.
    if (percent <= criticalLevel && !m_criticalGiven) {
        m_criticalGiven = true;
        m_lowGiven = true;
        warning.level = BatteryWarningLevel::Critical;
    } else if (percent <= lowLevel && !m_lowGiven) {
        m_lowGiven = true;
        warning.level = BatteryWarningLevel::Low;
    }
    return warning;
}

std::string BatteryWarningText(const BatteryWarning& warning)
{
    std::string text =
        warning.level == BatteryWarningLevel::Critical ? "Battery critical: " : "Battery low: ";
    text += std::to_string(warning.percent) + " %";
    if (warning.secondsLeft >= 0) {
        // Whole minutes, rounded down: 1530 seconds give 25, printed as "0:25".
        const std::int32_t minutes = warning.secondsLeft / SECONDS_PER_MINUTE;
        char left[32];
        std::snprintf(left, sizeof left, ", about %d:%02d left", static_cast<int>(minutes / MINUTES_PER_HOUR),
                      static_cast<int>(minutes % MINUTES_PER_HOUR));
        text += left;
    }
    return text;
}

}  // namespace voltrace
