// SPDX-License-Identifier: MIT
#pragma once

#include "core/battery_wear.h"
#include "core/health_trend.h"
#include "linux/cli/status_format.h"

#include <optional>
#include <string>
#include <vector>

namespace voltrace {

// The trend of one battery's records (by its WearKey).
std::optional<HealthTrend> BatteryTrend(const std::vector<HealthRecord>& history, const BatteryWear& battery,
                                        CivilDay today);
// Of the batteries together: over the days that have a record of each of them.
std::optional<HealthTrend> CombinedTrend(const std::vector<HealthRecord>& history,
                                         const std::vector<BatteryWear>& batteries, CivilDay today);

// One line per battery, for --health:
//   BAT0: 87 % of design (45.2 of 52.0 Wh), 312 cycles; -3.1 points in the last 180 days
// where the change is the fitted line's over the days from its first point to today.
// What is unknown is said in words, never as a figure.
std::string FormatHealthText(const std::vector<BatteryWear>& batteries,
                             const std::vector<HealthRecord>& history, CivilDay today);

// The status report's wear fields: the batteries combined, and their trend.
void AddWearFigures(StatusReport& report, const std::optional<std::vector<BatteryWear>>& batteries,
                    const std::vector<HealthRecord>& history, CivilDay today);

}  // namespace voltrace
