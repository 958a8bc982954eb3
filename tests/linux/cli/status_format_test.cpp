// SPDX-License-Identifier: MIT
#include "core/estimate_blend.h"
#include "linux/cli/status_format.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <vector>

namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;

PowerStatusRecord Record(std::uint8_t line, std::uint8_t flag, std::uint8_t percent, std::int32_t life = -1,
                         std::int32_t fullLife = -1)
{
    return Reading(line, flag, percent, life, fullLife);
}

StatusReport Report(const PowerStatusRecord& record, std::int32_t profile = -1, bool extrapolated = false)
{
    StatusReport report;
    report.statusRead = true;
    report.status = record;
    report.profileSeconds = profile;
    report.profileExtrapolated = extrapolated;
    report.dataFile = "/home/ann/Voltrace.dat";
    return report;
}

TEST(StatusFormat, HoursAndMinutesTruncate)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0:00"}, {59, "0:00"}, {60, "0:01"}, {3599, "0:59"}, {10260, "2:51"}, {36000 + 120, "10:02"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(FormatHoursMinutes(seconds), text) << seconds;
    }
}

TEST(StatusFormat, TheLineForEachStatus)
{
    struct Case {
        StatusReport report;
        const char* text;
        const char* waybarClass;
    };
    StatusReport unread;
    const Case cases[] = {
        {Report(Record(0, 0, 57, 10260)), "Battery 57% discharging, 2:51 left", "discharging"},
        {Report(Record(0, 0, 57, 10260), 6840), "Battery 57% discharging, 2:51 left (profile 1:54)",
         "discharging"},
        {Report(Record(0, 0, 57), 6840), "Battery 57% discharging (profile 1:54)", "discharging"},
        {Report(Record(0, 2, 32, 600)), "Battery 32% discharging, 0:10 left", "low"},
        {Report(Record(0, 6, 4, 60)), "Battery 4% discharging, 0:01 left", "critical"},
        {Report(Record(0, 2, 5)), "Battery 5% discharging", "low"},
        {Report(Record(1, 8, 70)), "A/C Power 70% charging", "charging"},
        {Report(Record(1, 1, 100)), "A/C Power 100% full", "full"},
        {Report(Record(1, 1, 80)), "A/C Power 80% not charging", "full"},
        {Report(Record(1, 128, 255)), "A/C Power **% no battery", "unknown"},
        {Report(Record(255, 255, 255)), "Unknown **% unknown", "unknown"},
        {unread, "Unknown **% unknown", "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStatusText(c.report), c.text);
        const std::string waybar = FormatStatusWaybar(c.report);
        EXPECT_NE(waybar.find(std::string("\"class\":\"") + c.waybarClass + "\""), std::string::npos)
            << waybar;
        EXPECT_NE(waybar.find(std::string("\"tooltip\":\"") + c.text + "\""), std::string::npos) << waybar;
        EXPECT_EQ(FormatStatus(c.report, StatusFormat::TEXT), c.text);
    }
}

TEST(StatusFormat, WaybarShowsTheProfilesFigureFirstAndOmitsAnUnknownPercentage)
{
    EXPECT_EQ(FormatStatusWaybar(Report(Record(0, 0, 57, 10260), 6840)),
              "{\"text\":\"57% 1:54\",\"tooltip\":\"Battery 57% discharging, 2:51 left (profile 1:54)\","
              "\"class\":\"discharging\",\"percentage\":57}");
    EXPECT_TRUE(FormatStatusWaybar(Report(Record(0, 0, 57, 10260))).starts_with("{\"text\":\"57% 2:51\","));
    // On mains the time left is no battery time: the text is the percent alone.
    EXPECT_TRUE(FormatStatusWaybar(Report(Record(1, 8, 70, 900))).starts_with("{\"text\":\"70%\","));
    EXPECT_EQ(FormatStatusWaybar(Report(Record(1, 128, 255))).find("percentage"), std::string::npos);
}

TEST(StatusFormat, JsonHasEveryFieldWithNullForTheUnknown)
{
    EXPECT_EQ(FormatStatusJson(Report(Record(0, 0, 57, 10260, 18000), 6840, true)),
              "{\"source\":\"Battery\",\"percent\":57,\"state\":\"discharging\",\"charging\":false,"
              "\"on_battery\":true,\"flags\":0,\"remaining_s\":10260,\"full_life_s\":18000,"
              "\"profile_remaining_s\":6840,\"profile_extrapolated\":true,\"data_file\":\"/home/ann/"
              "Voltrace.dat\",\"health_percent\":null,\"energy_full_wh\":null,\"energy_full_design_wh\":null,"
              "\"cycles\":null,\"health_trend_points_per_year\":null}");
    StatusReport unknown = Report(Record(255, 255, 255));
    unknown.dataFile = "/tmp/a \"quoted\"\\name\n\x01.dat";
    EXPECT_EQ(
        FormatStatusJson(unknown),
        "{\"source\":null,\"percent\":null,\"state\":\"unknown\",\"charging\":null,\"on_battery\":null,"
        "\"flags\":null,\"remaining_s\":null,\"full_life_s\":null,\"profile_remaining_s\":null,"
        "\"profile_extrapolated\":null,\"data_file\":\"/tmp/a \\\"quoted\\\"\\\\name\\n\\u0001.dat\","
        "\"health_percent\":null,\"energy_full_wh\":null,\"energy_full_design_wh\":null,\"cycles\":null,"
        "\"health_trend_points_per_year\":null}");

    // A name that is no valid UTF-8 still gives valid JSON; valid sequences stay as they are.
    const std::pair<std::string, std::string> names[] = {
        {"/d\xc3\xa9j\xc3\xa0/\xe2\x82\xac\xf0\x9f\x94\x8b",
         "/d\xc3\xa9j\xc3\xa0/\xe2\x82\xac\xf0\x9f\x94\x8b"},
        {"/caf\xe9/\xff", "/caf\\ufffd/\\ufffd"},
        {"/\xc0\xaf", "/\\ufffd\\ufffd"},                        // an overlong slash
        {"/\xed\xa0\x80", "/\\ufffd\\ufffd\\ufffd"},             // a surrogate
        {"/\xe2\x82", "/\\ufffd\\ufffd"},                        // cut short at the end
        {"/\xf4\x90\x80\x80", "/\\ufffd\\ufffd\\ufffd\\ufffd"},  // beyond U+10FFFF
    };
    for (const auto& [name, shown] : names) {
        unknown.dataFile = name;
        const std::string json = FormatStatusJson(unknown);
        EXPECT_NE(json.find(",\"data_file\":\"" + shown + "\","), std::string::npos) << json;
    }
}

// A discharge curve measured from full at 0.5 points a minute, as older recordings.
void MeasureSteadyDischarge(CProfileStore& store)
{
    for (int i = 0; i <= 200; ++i) {
        store.m_value[CURVE_DISCHARGE][i] = 0.5 * i;
        store.m_state[CURVE_DISCHARGE][i] = SAMPLE_OLDER;
    }
}

TEST(StatusFormat, TheProfileFigureIsTheCurvesOwnAndOnlyWhileDischarging)
{
    FakeClock clock(START);
    CProfileStore store(clock, "/nonexistent/Voltrace.dat", CProfileStore::ReadOnly{});
    StatusReport report = Report(Record(0, 0, 57, 10260));
    AddProfileFigure(report, store);
    EXPECT_EQ(report.profileSeconds, -1) << "the default curve is no measurement, and the platform's figure "
                                            "does not stand in for the profile's";

    MeasureSteadyDischarge(store);
    AddProfileFigure(report, store);
    const BlendedEstimate expected = EstimateTimeLeft(store, 57.0, 10260);
    ASSERT_TRUE(expected.Known());
    EXPECT_EQ(report.profileSeconds, expected.seconds);
    EXPECT_EQ(report.profileExtrapolated, expected.extrapolated);
    EXPECT_NEAR(report.profileSeconds, 114 * 60, 90);

    for (const PowerStatusRecord& record :
         {Record(1, 8, 57), Record(1, 1, 57), Record(0, 0, 255), Record(255, 0, 57), Record(0, 128, 57)}) {
        StatusReport other = Report(record);
        AddProfileFigure(other, store);
        EXPECT_EQ(other.profileSeconds, -1) << int(record.ACLineStatus) << "/" << int(record.BatteryFlag);
    }
}

TEST(StatusFormat, TheCsvHoldsEverySampleInDotDecimalsWhateverTheLocale)
{
    FakeClock clock(START);
    CProfileStore store(clock, "/nonexistent/Voltrace.dat", CProfileStore::ReadOnly{});
    store.m_value[CURVE_CHARGE][1] = 0.1 + 0.2;
    store.m_state[CURVE_CHARGE][1] = SAMPLE_SPARE;
    store.m_value[CURVE_DISCHARGE][2] = -12.75;
    store.m_state[CURVE_DISCHARGE][2] = SAMPLE_CURRENT;
    store.m_state[CURVE_DISCHARGE][3] = SAMPLE_EMPTY;
    store.m_value[CURVE_DISCHARGE][4] = 1e300;
    store.m_state[CURVE_DISCHARGE][4] = SAMPLE_OLDER;
    // A locale with decimal commas, where the system has one.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string csv = FormatProfilesCsv(store);
    std::setlocale(LC_ALL, "C");

    std::vector<std::string> rows;
    std::istringstream lines(csv);
    for (std::string row; std::getline(lines, row);) {
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 481u);
    EXPECT_EQ(rows[0], "profile,minute,value,charge_percent,state");
    EXPECT_EQ(rows[1], "charge,0,0,0,projected");
    EXPECT_EQ(rows[2], "charge,1,0.30000000000000004,0.30000000000000004,spare");
    EXPECT_EQ(rows[240], "charge,239,119.5,119.5,projected");
    EXPECT_EQ(rows[241], "discharge,0,0,100,projected");
    EXPECT_EQ(rows[243], "discharge,2,-12.75,112.75,current");
    EXPECT_EQ(rows[244], "discharge,3,2.4000000000000004,97.6,empty");
    EXPECT_EQ(rows[245], "discharge,4,1e+300,-1e+300,older");
    EXPECT_EQ(rows[480], "discharge,239,100,0,projected");
}

}  // namespace

}  // namespace voltrace
