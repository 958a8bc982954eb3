// SPDX-License-Identifier: MIT
#pragma once

#include "core/battery_wear.h"
#include "core/estimate_blend.h"
#include "core/power_status.h"
#include "core/profile_store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace voltrace {

// The status line's form.
enum class StatusFormat { Text, Json, Waybar };

// What the modes without a window print: one power status reading, the figures learned
// from the profiles for it and the data file it came from.
struct StatusReport {
    bool statusRead = false;  // false: the platform gave no reading, every field is unknown
    PowerStatusRecord status{};
    std::int32_t platformToFullSeconds = LIFE_TIME_UNKNOWN;  // the platform's time to full; -1 unknown
    // The time to empty learned from the discharge profile; -1 unknown.
    std::int32_t profileSeconds = LIFE_TIME_UNKNOWN;
    bool profileExtrapolated = false;
    double profileExtrapolatedShare = 0.0;
    EstimateSource remainingSource = EstimateSource::None;  // of the time to empty shown
    // The time to full shown: learned from the charge profile, else the platform's.
    std::int32_t fullInSeconds = LIFE_TIME_UNKNOWN;
    EstimateSource fullInSource = EstimateSource::None;
    std::string dataFile;
    // The batteries' capacities against their design, combined, and the trend of the
    // recorded ones in points of the design a year; unknown where not told.
    BatteryWear wear;
    std::optional<double> healthTrendPointsPerYear;
};

// The learned times for a reading. The time to empty comes from the recorded discharge
// curve, scaled to today's pace and blended with it, known only while on battery and
// discharging with a known percent; where the curve cannot say it stays unknown and the
// platform's own figure is the one shown. The time to full comes the same way from the
// charge curve while charging, else from the platform.
void AddProfileFigure(StatusReport& report, const CProfileStore& store);

// "h:mm", minutes truncated; seconds must be 0 or more.
std::string FormatHoursMinutes(std::int32_t seconds);

// "discharging", "charging", "full", "not charging", or "no battery" / "unknown".
std::string StatusStateName(const StatusReport& report);

// <source> <percent>% <state>[, <h:mm> left| to full[ (learned)]]; without a battery
// "<source>, no battery". A time left is shown only on battery.
std::string FormatStatusText(const StatusReport& report);
// One JSON object, null for what is unknown.
std::string FormatStatusJson(const StatusReport& report);
// On battery the bar's class turns low, then critical, at these percents and below.
inline constexpr int WAYBAR_LOW_PERCENT = 25;
inline constexpr int WAYBAR_CRITICAL_PERCENT = 10;

// The bar's class: the state's name with dashes ("not-charging", "no-battery"), or, on
// battery, "low" or "critical" at those percents and below.
std::string WaybarClass(const StatusReport& report);
// The object a waybar custom module reads: text (empty without a battery), tooltip,
// class, percentage.
std::string FormatStatusWaybar(const StatusReport& report);
std::string FormatStatus(const StatusReport& report, StatusFormat format);

// Both profiles as CSV: a header row, then profile, minute, stored value, the charge
// percent it stands for and the state's name, charge curve first. Dot decimals and the
// shortest text that reads back as the same double, whatever the locale.
std::string FormatProfilesCsv(const CProfileStore& store);

}  // namespace voltrace
