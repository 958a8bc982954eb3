// SPDX-License-Identifier: MIT
#include "core/health_chart.h"
#include "core/health_trend.h"

#include <gtest/gtest.h>

#include <ostream>

namespace voltrace {
namespace {

// Checks the straight line fitted through battery health percentages, the conditions under which
// there is one, the series it is fitted to and the chart laid out from both. HealthSeries and
// CombinedHealthSeries turn records into points, FitHealthTrend turns points and today's date into
// an optional trend, and LayOutHealthChart places points and trend in an area of a given size.
// Days are written as offsets from D0, so a case can be read as plain day numbers.
const CivilDay D0 = DayFromYearMonthDay(2026, 1, 1);

// Each pair is an offset in days from D0 and a percentage. The order is kept as given, and the
// callers list their days in rising order.
std::vector<HealthPoint> Points(std::initializer_list<std::pair<CivilDay, double>> points)
{
    std::vector<HealthPoint> series;
    for (const auto& [offset, percent] : points) {
        series.push_back(HealthPoint{D0 + offset, percent});
    }
    return series;
}

// The worked example: five records ten days apart,
//   day      0     10    20    30    40
//   percent  90    89    89    88    87
// mean day 20, mean percent 88.6; sum dx*dy = -70, sum dx*dx = 1000, so the line falls
// 0.07 points a day, 25.55 a year, and stands at 88.6 + 0.07*20 = 90.0 on day 0.
TEST(HealthTrend, WorkedExample)
{
    const auto series = Points({{0, 90}, {10, 89}, {20, 89}, {30, 88}, {40, 87}});
    const std::optional<HealthTrend> trend = FitHealthTrend(series, D0 + 40);
    ASSERT_TRUE(trend);
    EXPECT_NEAR(trend->pointsPerYear, -25.55, 1e-9);
    EXPECT_NEAR(trend->PercentAt(D0), 90.0, 1e-9);
    // The fitted line gives 90 - 0.07 * 40 = 87.2 here, while the record of that day says 87: the
    // trend answers from the line, not from the nearest point.
    EXPECT_NEAR(trend->PercentAt(D0 + 40), 87.2, 1e-9);
    EXPECT_EQ(trend->firstDay, D0);
    EXPECT_EQ(trend->lastDay, D0 + 40);
}

struct TrendCase {
    const char* what;
    std::vector<HealthPoint> series;
    CivilDay today;
    bool known;
};

// GoogleTest finds this overload through the namespace of TrendCase and prints the parameter with
// it; a struct without a printer is shown as raw bytes.
void PrintTo(const TrendCase& c, std::ostream* out)
{
    *out << c.what;
}

// Empty on purpose: it only ties the parameter type to the suite, which TEST_P and GetParam need.
class TrendConditionsTest : public ::testing::TestWithParam<TrendCase> {};

TEST_P(TrendConditionsTest, KnownOnlyWithEnoughHistory)
{
    const TrendCase& c = GetParam();
    EXPECT_EQ(FitHealthTrend(c.series, c.today).has_value(), c.known) << c.what;
}

// The cases stand on both sides of the limits: 30 days of history are enough and 29 are not, four
// points are too few, and the recent points must span 10 days. In the two old histories day 0 is
// 410 days back, outside the fitted year, so the five points from day 400 on must meet the span by
// themselves: 400 to 409 fails, 400 to 410 passes.
INSTANTIATE_TEST_SUITE_P(
    Trend, TrendConditionsTest,
    ::testing::Values(
        TrendCase{"history of 30 days", Points({{0, 90}, {10, 89}, {20, 89}, {25, 88}, {30, 87}}), D0 + 30,
                  true},
        TrendCase{"history of 29 days", Points({{0, 90}, {10, 89}, {20, 89}, {25, 88}, {29, 87}}), D0 + 29,
                  false},
        TrendCase{"four points", Points({{0, 90}, {20, 89}, {30, 88}, {40, 87}}), D0 + 40, false},
        TrendCase{"old history, recent points spanning 9 days",
                  Points({{0, 95}, {400, 90}, {403, 89}, {405, 89}, {407, 88}, {409, 87}}), D0 + 410, false},
        TrendCase{"old history, recent points spanning 10 days",
                  Points({{0, 95}, {400, 90}, {403, 89}, {405, 89}, {407, 88}, {410, 87}}), D0 + 410, true},
        TrendCase{"nothing", {}, D0, false}));

TEST(HealthTrend, FitsOnlyTheLast365Days)
{
    // A point 365 days before today is outside the window, one 364 days before inside;
    // the old point is far off the line, so taking it would change the slope.
    const auto flat = Points({{0, 50}, {300, 80}, {320, 80}, {340, 80}, {350, 80}, {365, 80}});
    // With day 0 left out, five points remain, all at 80, so the slope is 0. Taking in the 50
    // would tilt the line.
    const std::optional<HealthTrend> trend = FitHealthTrend(flat, D0 + 365);
    ASSERT_TRUE(trend);
    EXPECT_NEAR(trend->pointsPerYear, 0.0, 1e-9);
    EXPECT_EQ(trend->firstDay, D0 + 300);

    const auto withEdge = Points({{1, 50}, {300, 80}, {320, 80}, {340, 80}, {350, 80}, {365, 80}});
    const std::optional<HealthTrend> edge = FitHealthTrend(withEdge, D0 + 365);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->firstDay, D0 + 1);
    // The 50 on day 1 counts now and tilts the line to a rise of about 32 points a year; without
    // it the slope would be 0.
    EXPECT_GT(edge->pointsPerYear, 1.0);

    // Days after today (a clock set back) are not in the window either.
    const auto future = Points({{0, 90}, {10, 89}, {20, 89}, {30, 88}, {40, 87}, {100, 10}});
    const std::optional<HealthTrend> fromToday = FitHealthTrend(future, D0 + 40);
    ASSERT_TRUE(fromToday);
    EXPECT_NEAR(fromToday->pointsPerYear, -25.55, 1e-9);
}

TEST(HealthTrend, SeriesPerBatteryAndCombined)
{
    // B has no record on day 1, and on day 2 it is listed before A, so the sums must not depend on
    // the order within a day.
    const std::vector<HealthRecord> history = {
        {D0, "A", 40.0, 50.0, 1},     {D0, "B", 20.0, 25.0, 1},     {D0 + 1, "A", 45.0, 50.0, 2},
        {D0 + 2, "B", 10.0, 25.0, 3}, {D0 + 2, "A", 30.0, 50.0, 3},
    };
    const std::vector<HealthPoint> a = HealthSeries(history, "A");
    ASSERT_EQ(a.size(), 3u);
    EXPECT_DOUBLE_EQ(a[1].percent, 90.0);
    EXPECT_EQ(a[2].day, D0 + 2);
    // Only the days with a record of both batteries, their capacities summed.
    const std::vector<HealthPoint> both = CombinedHealthSeries(history);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_DOUBLE_EQ(both[0].percent, 80.0);
    // Capacities are summed before dividing: (30 + 10) / (50 + 25) is 53.3 %. Averaging the two
    // percentages, 60 and 40, would give 50.
    EXPECT_DOUBLE_EQ(both[1].percent, 40.0 / 75.0 * 100.0);
    // Named batteries: only theirs, and none on days one of them lacks.
    EXPECT_EQ(CombinedHealthSeries(history, {"A", "B"}).size(), 2u);
    const std::vector<HealthPoint> onlyA = CombinedHealthSeries(history, {"A"});
    ASSERT_EQ(onlyA.size(), 3u);
    EXPECT_DOUBLE_EQ(onlyA[2].percent, 60.0);
    // No day has a record of every named battery, so the series is empty and does not fall back to
    // A alone.
    EXPECT_TRUE(CombinedHealthSeries(history, {"A", "never recorded"}).empty());
}

TEST(HealthChart, MapsDaysAndPercentsLinearlyInsideThePlot)
{
    const auto series = Points({{0, 90}, {10, 89}, {20, 89}, {30, 88}, {40, 87}});
    const std::optional<HealthTrend> trend = FitHealthTrend(series, D0 + 40);
    const HealthChartLayout chart = LayOutHealthChart(series, trend, 640, 360);
    ASSERT_EQ(chart.points.size(), 5u);
    EXPECT_DOUBLE_EQ(chart.points.front().x, chart.left);
    EXPECT_DOUBLE_EQ(chart.points.back().x, chart.right);
    EXPECT_DOUBLE_EQ(chart.points[2].x, (chart.left + chart.right) / 2);
    // The axis spans whole ticks around 87..90.
    EXPECT_LE(chart.minPercent, 87.0);
    EXPECT_GE(chart.maxPercent, 90.0);
    EXPECT_GT(chart.maxPercent - chart.minPercent, 2.9);
    for (const auto& point : chart.points) {
        EXPECT_GE(point.y, chart.top);
        EXPECT_LE(point.y, chart.bottom);
    }
    // Lower capacity lower on the page, in proportion.
    EXPECT_DOUBLE_EQ(chart.Y(chart.minPercent), chart.bottom);
    EXPECT_DOUBLE_EQ(chart.Y(chart.maxPercent), chart.top);
    // From 90 to 87 % is three times the fall from 90 to 89 %, so the distances on the page must
    // stand 3 to 1.
    EXPECT_NEAR(chart.points[4].y - chart.points[0].y, 3 * (chart.points[1].y - chart.points[0].y), 1e-9);
    ASSERT_TRUE(chart.trendStart && chart.trendEnd);
    EXPECT_NEAR(chart.trendStart->y, chart.Y(90.0), 1e-9);
    EXPECT_NEAR(chart.trendEnd->y, chart.Y(87.2), 1e-9);
    ASSERT_FALSE(chart.percentTicks.empty());
    EXPECT_DOUBLE_EQ(chart.percentTicks.front().percent, chart.minPercent);
    EXPECT_DOUBLE_EQ(chart.percentTicks.back().percent, chart.maxPercent);
    ASSERT_FALSE(chart.dayTicks.empty());
    EXPECT_EQ(chart.dayTicks.front().day, D0);
    EXPECT_LE(chart.dayTicks.size(), 6u);
}

TEST(HealthChart, OneDayStillHasAnAxis)
{
    // A single point leaves both the day range and the percent range at zero, which a plain linear
    // mapping would divide by. The point goes to the left edge, and the percent axis still gets
    // some height.
    const HealthChartLayout chart = LayOutHealthChart(Points({{0, 87}}), std::nullopt, 640, 360);
    ASSERT_EQ(chart.points.size(), 1u);
    EXPECT_DOUBLE_EQ(chart.points[0].x, chart.left);
    EXPECT_GT(chart.maxPercent, chart.minPercent);
    EXPECT_FALSE(chart.trendStart);
}

}  // namespace
}  // namespace voltrace
