// SPDX-License-Identifier: MIT
#include "linux/cli/health_format.h"

#include <charconv>
#include <cmath>

namespace voltrace {

namespace {

// Dot decimals whatever the locale, as in the other modes' output.
std::string Fixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, so with a sign, the point and the 0 or 1
    // decimals asked for in this file the text fits, and result.ec is not looked at.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Scales the yearly slope to the days since the fit's first point: -6.2 points a year over 180
// days is -6.2 * 180 / 365 = -3.06, shown as "-3.1 points in the last 180 days".
std::string TrendText(const std::optional<HealthTrend>& trend, CivilDay today)
{
    if (!trend) {
        return "trend not known yet";
    }
    const CivilDay days = today - trend->firstDay;
    double change = trend->pointsPerYear * static_cast<double>(days) / 365.0;
    // Rounded before the sign is chosen, so that a change of 0.04 reads "0.0" and not "+0.0".
    change = std::round(change * 10.0) / 10.0;
    if (change == 0.0) {
        change = 0.0;  // never "-0.0"
    }
    return (change > 0.0 ? "+" : "") + Fixed(change, 1) + " points in the last " + std::to_string(days) +
           " days";
}

}  // namespace

std::optional<HealthTrend> BatteryTrend(const std::vector<HealthRecord>& history, const BatteryWear& battery,
                                        CivilDay today)
{
    return FitHealthTrend(HealthSeries(history, WearKey(battery)), today);
}

std::optional<HealthTrend> CombinedTrend(const std::vector<HealthRecord>& history,
                                         const std::vector<BatteryWear>& batteries, CivilDay today)
{
    std::vector<std::string> keys;
    for (const BatteryWear& battery : batteries) {
        keys.push_back(WearKey(battery));
    }
    return FitHealthTrend(CombinedHealthSeries(history, keys), today);
}

std::string FormatHealthText(const std::vector<BatteryWear>& batteries,
                             const std::vector<HealthRecord>& history, CivilDay today)
{
    if (batteries.empty()) {
        return "no battery reports its capacity\n";
    }
    std::string text;
    for (const BatteryWear& battery : batteries) {
        text += (battery.name.empty() ? WearKey(battery) : battery.name) + ": ";
        // The branch dereferences fullWh and designWh without a check of its own, so it relies on
        // HealthPercent giving a value only when both are set.
        if (const std::optional<double> percent = HealthPercent(battery)) {
            text += Fixed(*percent, 0) + " % of design (" + Fixed(*battery.fullWh, 1) + " of " +
                    Fixed(*battery.designWh, 1) + " Wh)";
        } else {
            text += "capacity against design unknown";
        }
        text += battery.cycles ? ", " + std::to_string(*battery.cycles) + " cycles" : ", cycles unknown";
        text += "; " + TrendText(BatteryTrend(history, battery, today), today) + "\n";
    }
    return text;
}

void AddWearFigures(StatusReport& report, const std::optional<std::vector<BatteryWear>>& batteries,
                    const std::vector<HealthRecord>& history, CivilDay today)
{
    // Wear that was not read and an empty list are treated alike: the report's wear fields stay as
    // the caller left them.
    if (!batteries || batteries->empty()) {
        return;
    }
    report.wear = CombinedWear(*batteries);
    // A lone battery is fitted on its own records. Without a trend the yearly figure is not set,
    // though the combined wear already is.
    const std::optional<HealthTrend> trend = batteries->size() == 1
                                                 ? BatteryTrend(history, batteries->front(), today)
                                                 : CombinedTrend(history, *batteries, today);
    if (trend) {
        report.healthTrendPointsPerYear = trend->pointsPerYear;
    }
}

}  // namespace voltrace
