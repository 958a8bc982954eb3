// SPDX-License-Identifier: MIT
#pragma once

#include "core/health_history.h"

#include <optional>
#include <string>
#include <vector>

namespace voltrace {

// The trend looks back this far from today.
inline constexpr CivilDay TREND_WINDOW_DAYS = 365;
// It is known only once the history is this old, and the window holds this many
// points spread over at least this many days.
inline constexpr CivilDay TREND_MIN_HISTORY_DAYS = 30;
inline constexpr std::size_t TREND_MIN_POINTS = 5;
inline constexpr CivilDay TREND_MIN_SPAN_DAYS = 10;

// One day's capacity in percent of the design.
struct HealthPoint {
    CivilDay day = 0;
    double percent = 0.0;
};

// One battery's days, or several batteries' as one: their capacities summed on the
// days that have a record of each of them (of every battery the history names, when
// batteries is empty), in date order.
std::vector<HealthPoint> HealthSeries(const std::vector<HealthRecord>& history, const std::string& battery);
std::vector<HealthPoint> CombinedHealthSeries(const std::vector<HealthRecord>& history,
                                              const std::vector<std::string>& batteries = {});

struct HealthTrend {
    double pointsPerYear = 0.0;  // slope of the fitted line, percentage points a year
    double intercept = 0.0;      // the line's percent at firstDay
    CivilDay firstDay = 0;       // the first and last day the fit used
    CivilDay lastDay = 0;

    double PercentAt(CivilDay day) const
    {
        return intercept + pointsPerYear * static_cast<double>(day - firstDay) / 365.0;
    }
};

// The least-squares line through the points of the last TREND_WINDOW_DAYS days before
// today (today included), in points of the design a year. Unknown unless the first
// point of the whole series lies at least TREND_MIN_HISTORY_DAYS before today and the
// window holds at least TREND_MIN_POINTS points spanning at least TREND_MIN_SPAN_DAYS.
std::optional<HealthTrend> FitHealthTrend(const std::vector<HealthPoint>& series, CivilDay today);

}  // namespace voltrace
