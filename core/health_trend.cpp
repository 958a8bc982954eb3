// SPDX-License-Identifier: MIT
#include "core/health_trend.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace voltrace {

// Turns recorded battery capacities into percent-of-design points by day and fits a straight line
// through the recent ones. One battery's records are filtered and sorted by day, while several
// batteries are summed per day first. Either result can go to the fit, which returns nothing when
// the points are too young, too few or too close together. No state is kept between calls.
std::vector<HealthPoint> HealthSeries(const std::vector<HealthRecord>& history, const std::string& battery)
{
    std::vector<HealthPoint> series;
    for (const HealthRecord& record : history) {
        if (record.battery == battery) {
            series.push_back(HealthPoint{record.day, record.fullWh / record.designWh * 100.0});
        }
    }
    std::stable_sort(series.begin(), series.end(),
                     [](const HealthPoint& a, const HealthPoint& b) { return a.day < b.day; });
    return series;
}

std::vector<HealthPoint> CombinedHealthSeries(const std::vector<HealthRecord>& history,
                                              const std::vector<std::string>& wanted)
{
    // The set drops repeated names, so its size is the number of records a complete day must have.
    std::set<std::string> batteries(wanted.begin(), wanted.end());
    if (batteries.empty()) {
        for (const HealthRecord& record : history) {
            batteries.insert(record.battery);
        }
    }
    struct Sum {
        double full = 0.0;
        double design = 0.0;
        std::size_t count = 0;
    };
    std::map<CivilDay, Sum> days;
    for (const HealthRecord& record : history) {
        if (!batteries.contains(record.battery)) {
            continue;
        }
        Sum& sum = days[record.day];
        sum.full += record.fullWh;
        sum.design += record.designWh;
        ++sum.count;
    }
    std::vector<HealthPoint> series;
    for (const auto& [day, sum] : days) {
        // A day that lacks one battery would show up as a false drop, so it is left out. The count
        // equals the number of batteries only while the history holds at most one record per
        // battery a day.
        if (sum.count == batteries.size()) {
            // Dividing the sums weights each battery by its size: 45 of 50 Wh and 10 of 20 Wh give
            // 55 / 70, about 78.6, not the mean of 90 and 50.
            series.push_back(HealthPoint{day, sum.full / sum.design * 100.0});
        }
    }
    return series;
}

std::optional<HealthTrend> FitHealthTrend(const std::vector<HealthPoint>& series, CivilDay today)
{
    if (series.empty()) {
        return std::nullopt;
    }
    CivilDay earliest = series.front().day;
    for (const HealthPoint& point : series) {
        earliest = std::min(earliest, point.day);
    }
    if (today - earliest < TREND_MIN_HISTORY_DAYS) {
        return std::nullopt;
    }

    std::vector<HealthPoint> window;
    for (const HealthPoint& point : series) {
        // The lower bound is strict, so the window is 365 days with today. One non-finite percent,
        // as from a zero design capacity, would spoil every sum below.
        if (point.day <= today && point.day > today - TREND_WINDOW_DAYS && std::isfinite(point.percent)) {
            window.push_back(point);
        }
    }
    if (window.size() < TREND_MIN_POINTS) {
        return std::nullopt;
    }
    CivilDay first = window.front().day;
    CivilDay last = first;
    for (const HealthPoint& point : window) {
        first = std::min(first, point.day);
        last = std::max(last, point.day);
    }
    // This also ensures two different days, which keeps sxx above zero for the division below.
    if (last - first < TREND_MIN_SPAN_DAYS) {
        return std::nullopt;
    }

    // Days counted from the first one, so the sums stay small and exact.
    const double n = static_cast<double>(window.size());
    double sumX = 0.0, sumY = 0.0;
    for (const HealthPoint& point : window) {
        sumX += static_cast<double>(point.day - first);
        sumY += point.percent;
    }
    const double meanX = sumX / n;
    const double meanY = sumY / n;
    double sxx = 0.0, sxy = 0.0;
    for (const HealthPoint& point : window) {
        const double dx = static_cast<double>(point.day - first) - meanX;
        sxx += dx * dx;
        sxy += dx * (point.percent - meanY);
    }
    // Days 0, 10, 20, 30, 40 at 100, 99, 98, 97, 96 percent give sxy -100 and sxx 1000: -0.1 a
    // day, -36.5 a year, intercept 98 + 0.1 * 20 = 100.
    const double perDay = sxy / sxx;
    HealthTrend trend;
    trend.pointsPerYear = perDay * 365.0;
    trend.intercept = meanY - perDay * meanX;
    trend.firstDay = first;
    trend.lastDay = last;
    return trend;
}

}  // namespace voltrace
