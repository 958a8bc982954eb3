// SPDX-License-Identifier: MIT
#include "core/health_chart.h"

#include <algorithm>
#include <cmath>

namespace voltrace {

namespace {

// Room for the axis labels left and below, a margin elsewhere.
constexpr double MARGIN_LEFT = 64.0;
constexpr double MARGIN_RIGHT = 24.0;
constexpr double MARGIN_TOP = 40.0;
constexpr double MARGIN_BOTTOM = 48.0;
constexpr int MAX_DAY_TICKS = 6;

// Takes the smallest listed step that cuts the span into at most eight parts: a span of 12 skips 1
// (twelve parts) and gets 2 (six parts).
double PercentStep(double span)
{
    for (const double step : {1.0, 2.0, 5.0, 10.0, 20.0, 25.0, 50.0}) {
        if (span / step <= 8.0) {
            return step;
        }
    }
    return 100.0;
}

}  // namespace

// Needs lastDay above firstDay, or it divides by zero; the layout below widens a one-day axis
// before its first call.
double HealthChartLayout::X(CivilDay day) const
{
    return left +
           (right - left) * static_cast<double>(day - firstDay) / static_cast<double>(lastDay - firstDay);
}

// Vertical units grow downward, so a higher percentage is subtracted from the bottom edge.
double HealthChartLayout::Y(double percent) const
{
    return bottom - (bottom - top) * (percent - minPercent) / (maxPercent - minPercent);
}

HealthChartLayout LayOutHealthChart(const std::vector<HealthPoint>& series,
                                    const std::optional<HealthTrend>& trend, double width, double height)
{
    HealthChartLayout chart;
    chart.width = width;
    chart.height = height;
    chart.left = MARGIN_LEFT;
    chart.top = MARGIN_TOP;
    chart.right = width - MARGIN_RIGHT;
    chart.bottom = height - MARGIN_BOTTOM;

    // With neither points nor a trend the range stays at 100, and the axis ends up running from
    // 100 to 101.
    double low = 100.0, high = 100.0;
    if (!series.empty()) {
        chart.firstDay = series.front().day;
        chart.lastDay = series.back().day;
        low = high = series.front().percent;
    }
    std::vector<double> shown;
    for (const HealthPoint& point : series) {
        shown.push_back(point.percent);
    }
    // The line's ends can lie outside the range of the points, so they widen the axis too.
    if (trend) {
        shown.push_back(trend->PercentAt(trend->firstDay));
        shown.push_back(trend->PercentAt(trend->lastDay));
    }
    for (const double percent : shown) {
        low = std::min(low, percent);
        high = std::max(high, percent);
    }
    // A single day still gets an axis of some width.
    if (chart.lastDay <= chart.firstDay) {
        chart.lastDay = chart.firstDay + 1;
    }

    // Values from 87.3 to 98.6 span 11.3 and get step 2, so the axis runs from 86 to 100. The
    // minimum span of 1 covers values that are all equal.
    const double step = PercentStep(std::max(high - low, 1.0));
    chart.minPercent = std::floor(low / step) * step;
    chart.maxPercent = std::ceil(high / step) * step;
    // Equal values lying exactly on a multiple round to the same number both ways; one more step
    // keeps Y from dividing by zero.
    if (chart.maxPercent <= chart.minPercent) {
        chart.maxPercent = chart.minPercent + step;
    }

    // X and Y read the axis bounds from the layout, so positions can be worked out only once those
    // are final.
    for (const HealthPoint& point : series) {
        chart.points.push_back({chart.X(point.day), chart.Y(point.percent)});
    }
    if (trend) {
        chart.trendStart =
            HealthChartLayout::Point{chart.X(trend->firstDay), chart.Y(trend->PercentAt(trend->firstDay))};
        chart.trendEnd =
            HealthChartLayout::Point{chart.X(trend->lastDay), chart.Y(trend->PercentAt(trend->lastDay))};
    }
    // The extra half step lets the top tick in despite rounding, but not one beyond it.
    for (double percent = chart.minPercent; percent <= chart.maxPercent + step / 2; percent += step) {
        chart.percentTicks.push_back({percent, chart.Y(percent)});
    }
    const CivilDay days = chart.lastDay - chart.firstDay;
    // Division rounded up, for at most six ticks: 30 days give step 6 and ticks at 0 to 30, while
    // 31 days give step 7 and a last tick at 28.
    const CivilDay dayStep = std::max<CivilDay>(1, (days + MAX_DAY_TICKS - 2) / (MAX_DAY_TICKS - 1));
    for (CivilDay day = chart.firstDay; day <= chart.lastDay; day += dayStep) {
        chart.dayTicks.push_back({day, chart.X(day)});
    }
    return chart;
}

}  // namespace voltrace
