// SPDX-License-Identifier: MIT
#pragma once

#include "core/health_trend.h"

#include <optional>
#include <vector>

namespace voltrace {

// Where the capacity chart puts its parts, in the chart's own units (an SVG's user
// units): the recorded days left to right, percent of design bottom to top.
struct HealthChartLayout {
    double width = 0.0, height = 0.0;
    // The plotting area.
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    CivilDay firstDay = 0, lastDay = 0;
    double minPercent = 0.0, maxPercent = 0.0;

    struct Point {
        double x = 0.0, y = 0.0;
    };
    std::vector<Point> points;  // one per recorded day, in date order
    std::optional<Point> trendStart, trendEnd;

    struct DayTick {
        CivilDay day = 0;
        double x = 0.0;
    };
    struct PercentTick {
        double percent = 0.0;
        double y = 0.0;
    };
    std::vector<DayTick> dayTicks;
    std::vector<PercentTick> percentTicks;

    double X(CivilDay day) const;
    double Y(double percent) const;
};

// The chart of the series (in date order) and the fitted line over the days it was
// fitted on. The percent axis runs over whole multiples of its tick step and takes in
// every point and the line's ends; the day axis over the recorded days.
HealthChartLayout LayOutHealthChart(const std::vector<HealthPoint>& series,
                                    const std::optional<HealthTrend>& trend, double width, double height);

}  // namespace voltrace
