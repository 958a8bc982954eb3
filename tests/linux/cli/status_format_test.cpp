// SPDX-License-Identifier: MIT
#include "core/estimate_blend.h"
#include "linux/cli/status_format.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/profile_store_fixture.h"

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

// A report as AddProfileFigure leaves it: a learned time to empty where profile is
// known, else the platform's; a time to full with its source.
StatusReport Report(const PowerStatusRecord& record, std::int32_t profile = -1, bool extrapolated = false,
                    double share = 0.0)
{
    StatusReport report;
    report.statusRead = true;
    report.status = record;
    report.profileSeconds = profile;
    report.profileExtrapolated = extrapolated;
    report.profileExtrapolatedShare = share;
    // Zero seconds is a known time; only a negative one is unknown. The power line is not looked
    // at here, so a mains record with a time to empty still gets Platform as its source, and the
    // formatters have to hold the figure back themselves.
    report.remainingSource = profile >= 0                  ? EstimateSource::Profile
                             : record.BatteryLifeTime >= 0 ? EstimateSource::Platform
                                                           : EstimateSource::None;
    report.dataFile = "/home/ann/Voltrace.dat";
    return report;
}

// The report is taken by value and returned, so the call can wrap Report inside a table row.
StatusReport WithFullIn(StatusReport report, std::int32_t seconds, EstimateSource source)
{
    report.fullInSeconds = seconds;
    report.fullInSource = source;
    return report;
}

TEST(StatusFormat, HoursAndMinutesTruncate)
{
    // Seconds are dropped, never rounded up: 3599 is 59 minutes and 59 seconds and shows "0:59".
    // 10260 is 2 * 3600 + 51 * 60, hence "2:51". Hours are not padded, minutes have two digits.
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
    // Left as constructed, with no status read; it has to format like a record whose values are
    // all unknown.
    StatusReport unread;
    // A learned time takes the place of the platform's: 6840 seconds show as 1:54 although the
    // record says 10260. The class of a discharging battery goes by its percent and not by the
    // flag: 26 is still "discharging" with flag 2, 25 is "low", 11 is "low" and 10 is "critical".
    // Flag 1 on mains is "full" at 100 percent and "not charging" at 80.
    const Case cases[] = {
        {Report(Record(0, 0, 57, 10260)), "Battery 57% discharging, 2:51 left", "discharging"},
        {Report(Record(0, 0, 57, 10260), 6840), "Battery 57% discharging, 1:54 left (learned)",
         "discharging"},
        {Report(Record(0, 0, 57), 6840), "Battery 57% discharging, 1:54 left (learned)", "discharging"},
        {Report(Record(0, 2, 32, 600)), "Battery 32% discharging, 0:10 left", "discharging"},
        {Report(Record(0, 2, 26, 600)), "Battery 26% discharging, 0:10 left", "discharging"},
        {Report(Record(0, 2, 25, 600)), "Battery 25% discharging, 0:10 left", "low"},
        {Report(Record(0, 2, 11, 60)), "Battery 11% discharging, 0:01 left", "low"},
        {Report(Record(0, 2, 10, 60)), "Battery 10% discharging, 0:01 left", "critical"},
        {Report(Record(0, 6, 4, 60)), "Battery 4% discharging, 0:01 left", "critical"},
        {Report(Record(0, 2, 5)), "Battery 5% discharging", "critical"},
        {Report(Record(0, 0, 255)), "Battery **% discharging", "discharging"},
        {Report(Record(1, 8, 70)), "A/C Power 70% charging", "charging"},
        {WithFullIn(Report(Record(1, 8, 70)), 4200, EstimateSource::Platform),
         "A/C Power 70% charging, 1:10 to full", "charging"},
        {WithFullIn(Report(Record(1, 8, 70)), 4200, EstimateSource::Profile),
         "A/C Power 70% charging, 1:10 to full (learned)", "charging"},
        {Report(Record(1, 1, 100)), "A/C Power 100% full", "full"},
        {Report(Record(1, 1, 80)), "A/C Power 80% not charging", "not-charging"},
        // On mains with the battery reporting discharging the platform gives a time to
        // empty; the machine does not run on it, so none is shown, and no class of a
        // battery running down.
        {Report(Record(1, 1, 80, 43200, 54000)), "A/C Power 80% not charging", "not-charging"},
        {Report(Record(1, 2, 8, 600)), "A/C Power 8% not charging", "not-charging"},
        {Report(Record(1, 1, 100, 43200)), "A/C Power 100% full", "full"},
        {Report(Record(1, 10, 4)), "A/C Power 4% charging", "charging"},
        {Report(Record(1, 128, 255)), "A/C Power, no battery", "no-battery"},
        {Report(Record(0, 128, 255)), "Battery, no battery", "no-battery"},
        {Report(Record(255, 128, 255)), "no battery", "no-battery"},
        {Report(Record(255, 0, 57, 10260)), "Unknown 57% unknown", "unknown"},
        {Report(Record(255, 255, 255)), "Unknown **% unknown", "unknown"},
        {unread, "Unknown **% unknown", "unknown"},
    };
    // One expected text serves three outputs: the plain line, the waybar tooltip and FormatStatus
    // with the Text format. It can be searched for in the JSON as it stands because none of the
    // texts holds a character that JSON escapes.
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStatusText(c.report), c.text);
        const std::string waybar = FormatStatusWaybar(c.report);
        EXPECT_NE(waybar.find(std::string("\"class\":\"") + c.waybarClass + "\""), std::string::npos)
            << waybar;
        EXPECT_NE(waybar.find(std::string("\"tooltip\":\"") + c.text + "\""), std::string::npos) << waybar;
        EXPECT_EQ(FormatStatus(c.report, StatusFormat::Text), c.text);
    }
}

TEST(StatusFormat, WaybarShowsTheLearnedFigureFirstAndOmitsAnUnknownPercentage)
{
    EXPECT_EQ(FormatStatusWaybar(Report(Record(0, 0, 57, 10260), 6840)),
              "{\"text\":\"57% 1:54\",\"tooltip\":\"Battery 57% discharging, 1:54 left (learned)\","
              "\"class\":\"discharging\",\"percentage\":57}");
    // Without a learned time the platform's 10260 seconds are shown in its place.
    EXPECT_TRUE(FormatStatusWaybar(Report(Record(0, 0, 57, 10260))).starts_with("{\"text\":\"57% 2:51\","));
    // On mains the time left is no battery time: the text is the percent alone, the time
    // to full is in the tooltip.
    EXPECT_EQ(FormatStatusWaybar(WithFullIn(Report(Record(1, 8, 70, 900)), 4200, EstimateSource::Profile)),
              "{\"text\":\"70%\",\"tooltip\":\"A/C Power 70% charging, 1:10 to full (learned)\","
              "\"class\":\"charging\",\"percentage\":70}");
    // An unknown percent leaves the key out altogether, where the JSON status writes null.
    EXPECT_EQ(FormatStatusWaybar(Report(Record(1, 128, 255))).find("percentage"), std::string::npos);
    // Without a battery the text is empty: waybar then hides the module.
    EXPECT_EQ(FormatStatusWaybar(Report(Record(1, 128, 255))),
              "{\"text\":\"\",\"tooltip\":\"A/C Power, no battery\",\"class\":\"no-battery\"}");
    // On mains no time stands in the text, whatever the platform says of the battery.
    EXPECT_TRUE(FormatStatusWaybar(Report(Record(1, 1, 80, 43200))).starts_with("{\"text\":\"80%\","));
}

TEST(StatusFormat, JsonHasEveryFieldWithNullForTheUnknown)
{
    // The whole string is compared, so the names of the keys and their order are fixed too. Both
    // times to empty are given, each under its own key, and remaining_source says which one
    // counts. The share has two decimals: 0.625 lies exactly between two of them and goes to the
    // even digit, 0.62.
    EXPECT_EQ(
        FormatStatusJson(Report(Record(0, 0, 57, 10260, 18000), 6840, true, 0.625)),
        "{\"source\":\"Battery\",\"percent\":57,\"state\":\"discharging\",\"charging\":false,"
        "\"on_battery\":true,\"flags\":0,\"remaining_s\":10260,\"full_life_s\":18000,"
        "\"profile_remaining_s\":6840,\"profile_extrapolated\":true,\"profile_extrapolated_share\":0.62,"
        "\"remaining_source\":\"profile\",\"full_in_s\":null,\"full_in_source\":null,"
        "\"data_file\":\"/home/ann/Voltrace.dat\","
        "\"health_percent\":null,\"energy_full_wh\":null,\"energy_full_design_wh\":null,\"cycles\":null,"
        "\"health_trend_points_per_year\":null}");
    // Charging: the time to full and where it comes from; the platform's figure for empty
    // is none.
    StatusReport pace = Report(Record(0, 0, 20, 1200), 3000);
    // Report sets only Profile, Platform or None, so Pace is put in by hand.
    pace.remainingSource = EstimateSource::Pace;
    EXPECT_NE(FormatStatusJson(pace).find("\"remaining_source\":\"pace\""), std::string::npos);
    EXPECT_NE(FormatStatusJson(Report(Record(0, 0, 20, 1200))).find("\"remaining_source\":\"platform\","),
              std::string::npos);
    const std::string charging =
        FormatStatusJson(WithFullIn(Report(Record(1, 8, 70)), 4200, EstimateSource::Platform));
    EXPECT_NE(charging.find("\"remaining_s\":null,"), std::string::npos) << charging;
    // On mains a battery that reports discharging has no time to empty in the output.
    const std::string mains = FormatStatusJson(Report(Record(1, 1, 80, 43200, 54000)));
    // The state is written with a space here, while the waybar class has a hyphen.
    EXPECT_NE(mains.find("\"state\":\"not charging\","), std::string::npos) << mains;
    EXPECT_NE(mains.find("\"remaining_s\":null,\"full_life_s\":null,"), std::string::npos) << mains;
    EXPECT_NE(
        charging.find("\"profile_extrapolated_share\":null,\"remaining_source\":null,\"full_in_s\":4200,"
                      "\"full_in_source\":\"platform\","),
        std::string::npos)
        << charging;
    StatusReport unknown = Report(Record(255, 255, 255));
    unknown.dataFile = "/tmp/a \"quoted\"\\name\n\x01.dat";
    EXPECT_EQ(
        FormatStatusJson(unknown),
        "{\"source\":null,\"percent\":null,\"state\":\"unknown\",\"charging\":null,\"on_battery\":null,"
        "\"flags\":null,\"remaining_s\":null,\"full_life_s\":null,\"profile_remaining_s\":null,"
        "\"profile_extrapolated\":null,\"profile_extrapolated_share\":null,\"remaining_source\":null,"
        "\"full_in_s\":null,\"full_in_source\":null,"
        "\"data_file\":\"/tmp/a \\\"quoted\\\"\\\\name\\n\\u0001.dat\","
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
    // The share in dot decimals whatever the locale.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the test needs the de_DE.UTF-8 locale";
    const std::string german = FormatStatusJson(Report(Record(0, 0, 57, 10260), 6840, false, 0.25));
    // The locale is process-wide, so it is set back before the result is checked.
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(german.find("\"profile_extrapolated_share\":0.25,"), std::string::npos) << german;
}

// A discharge curve measured from full at 0.5 points a minute, as older recordings.
void MeasureSteadyDischarge(CProfileStore& store)
{
    // The value at minute i is the charge lost since full, so minute 200 stands at 100 points,
    // which is empty. SAMPLE_OLDER marks the samples as measured; values alone would leave them in
    // the state of the default curve.
    for (int i = 0; i <= 200; ++i) {
        store.SetValue(CURVE_DISCHARGE, i, 0.5 * i);
        store.SetState(CURVE_DISCHARGE, i, SAMPLE_OLDER);
    }
}

TEST(StatusFormat, TheProfileFigureIsTheCurvesOwnAndOnlyWhileDischarging)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    StatusReport report = Report(Record(0, 0, 57, 10260));
    // The curve is still the default one here. The same report is passed again below once the
    // curve is measured, so a second call has to replace what the first one left.
    AddProfileFigure(report, store);
    EXPECT_EQ(report.profileSeconds, -1) << "the default curve is no measurement, and the platform's figure "
                                            "does not stand in for the profile's";

    MeasureSteadyDischarge(store);
    AddProfileFigure(report, store);
    const BlendedEstimate expected = EstimateTimeLeft(store, 57.0, 10260);
    // Without this, an unknown estimate could agree with an unknown profile figure and the
    // comparison would show nothing.
    ASSERT_TRUE(expected.Known());
    EXPECT_EQ(report.profileSeconds, expected.seconds);
    EXPECT_EQ(report.profileExtrapolated, expected.extrapolated);
    // A check that does not lean on EstimateTimeLeft: at 57 percent 43 points are lost, which is
    // minute 86 of the curve, and from there to minute 200 are 114 minutes.
    EXPECT_NEAR(report.profileSeconds, 114 * 60, 90);

    EXPECT_EQ(report.remainingSource, EstimateSource::Profile);
    EXPECT_EQ(report.fullInSeconds, -1) << "not charging";

    // The curve is measured by now, so it is the record alone that rules the figure out: charging,
    // on mains without charging, percent unknown, power line unknown, no battery.
    for (const PowerStatusRecord& record :
         {Record(1, 8, 57), Record(1, 1, 57), Record(0, 0, 255), Record(255, 0, 57), Record(0, 128, 57)}) {
        StatusReport other = Report(record);
        AddProfileFigure(other, store);
        EXPECT_EQ(other.profileSeconds, -1) << int(record.ACLineStatus) << "/" << int(record.BatteryFlag);
    }
    // On mains the platform's time to empty is not the one shown either.
    StatusReport mains = Report(Record(1, 1, 57, 10260));
    // Report has set the source to Platform for this record, since it carries a time;
    // AddProfileFigure has to take that back.
    AddProfileFigure(mains, store);
    EXPECT_EQ(mains.remainingSource, EstimateSource::None);
}

TEST(StatusFormat, TheTimeToFullIsTheChargeCurvesElseThePlatforms)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    StatusReport report = Report(Record(1, 8, 70));
    // The platform's time is only an input. AddProfileFigure decides whether it becomes
    // fullInSeconds, which the formatters show.
    report.platformToFullSeconds = 1500;
    AddProfileFigure(report, store);
    EXPECT_EQ(report.fullInSeconds, 1500) << "the default charge curve is no measurement";
    EXPECT_EQ(report.fullInSource, EstimateSource::Platform);
    EXPECT_EQ(FormatStatusText(report), "A/C Power 70% charging, 0:25 to full");

    // A charge measured from empty at 0.5 points a minute: 70 % to full is 60 minutes.
    for (int i = 0; i <= 200; ++i) {
        // For a charge the value is the percent reached, so 70 percent is minute 140 and full is
        // minute 200.
        store.SetValue(CURVE_CHARGE, i, 0.5 * i);
        store.SetState(CURVE_CHARGE, i, SAMPLE_OLDER);
    }
    // The report still holds the platform's 1500 seconds from the first call; the measured curve
    // has to replace both the figure and its source.
    AddProfileFigure(report, store);
    EXPECT_EQ(report.fullInSeconds, 3600);
    EXPECT_EQ(report.fullInSource, EstimateSource::Profile);
    EXPECT_EQ(report.profileSeconds, -1);
    EXPECT_EQ(FormatStatusText(report), "A/C Power 70% charging, 1:00 to full (learned)");

    // Full, or on mains without charging: no time to full at all.
    for (const PowerStatusRecord& record : {Record(1, 1, 100), Record(1, 1, 80), Record(0, 0, 70)}) {
        StatusReport other = Report(record);
        other.platformToFullSeconds = 1500;
        AddProfileFigure(other, store);
        EXPECT_EQ(other.fullInSeconds, -1) << int(record.ACLineStatus) << "/" << int(record.BatteryFlag);
        EXPECT_EQ(other.fullInSource, EstimateSource::None);
    }
}

TEST(StatusFormat, TheCsvHoldsEverySampleInDotDecimalsWhateverTheLocale)
{
    TestProfileStore profiles(START);
    CProfileStore& store = *profiles;
    // The sum is not exactly 0.3 in binary. It takes 17 significant digits to read the same number
    // back, so the row shows whether precision is lost.
    store.SetValue(CURVE_CHARGE, 1, 0.1 + 0.2);
    store.SetState(CURVE_CHARGE, 1, SAMPLE_SPARE);
    store.SetValue(CURVE_DISCHARGE, 2, -12.75);
    store.SetState(CURVE_DISCHARGE, 2, SAMPLE_CURRENT);
    // Only the state is changed; the row still prints the value that the default curve holds at
    // minute 3.
    store.SetState(CURVE_DISCHARGE, 3, SAMPLE_EMPTY);
    store.SetValue(CURVE_DISCHARGE, 4, 1e300);
    store.SetState(CURVE_DISCHARGE, 4, SAMPLE_OLDER);
    // A locale with decimal commas.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the test needs the de_DE.UTF-8 locale";
    // A decimal comma would not only change the number but also split it into two columns.
    const std::string csv = FormatProfilesCsv(store);
    std::setlocale(LC_ALL, "C");

    std::vector<std::string> rows;
    std::istringstream lines(csv);
    for (std::string row; std::getline(lines, row);) {
        rows.push_back(row);
    }
    // One heading and 240 minutes for each of the two curves. This is an ASSERT because the checks
    // below index into the rows: charge minute m is row 1 + m, discharge minute m is row 241 + m.
    ASSERT_EQ(rows.size(), 481u);
    EXPECT_EQ(rows[0], "profile,minute,value,charge_percent,state");
    EXPECT_EQ(rows[1], "charge,0,0,0,projected");
    // For the charge curve charge_percent repeats the value; for the discharge curve it is 100
    // minus the value.
    EXPECT_EQ(rows[2], "charge,1,0.30000000000000004,0.30000000000000004,spare");
    EXPECT_EQ(rows[240], "charge,239,119.5,119.5,projected");
    EXPECT_EQ(rows[241], "discharge,0,0,100,projected");
    // Nothing is clamped: 100 - (-12.75) is written as 112.75, and 1e300 two rows on gives
    // -1e+300, because the 100 is lost in a number of that size.
    EXPECT_EQ(rows[243], "discharge,2,-12.75,112.75,current");
    EXPECT_EQ(rows[244], "discharge,3,2.4000000000000004,97.6,empty");
    EXPECT_EQ(rows[245], "discharge,4,1e+300,-1e+300,older");
    EXPECT_EQ(rows[480], "discharge,239,100,0,projected");
}

}  // namespace

}  // namespace voltrace
