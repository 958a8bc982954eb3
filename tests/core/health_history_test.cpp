// SPDX-License-Identifier: MIT
#include "core/health_history.h"

#include <gtest/gtest.h>

#include <string>

namespace voltrace {
namespace {

// Covers the CSV history of battery capacity from end to end: dates and records are written and
// read back, damaged text is parsed for what survives, and the records due on a day are worked out
// and turned into text to append. Days are plain counts from 1970-01-01, so neighbouring days are
// reached by adding to JAN_1_2027. The parser returns the lines it accepts and drops the rest,
// which is why the size of a result is asserted before it is indexed.
const CivilDay JAN_1_2027 = DayFromYearMonthDay(2027, 1, 1);

TEST(HealthHistory, DatesRoundTripAndRefuseWhatIsNoDate)
{
    EXPECT_EQ(DayFromYearMonthDay(1970, 1, 1), 0);
    EXPECT_EQ(ParseIsoDate("1970-01-02"), 1);
    EXPECT_EQ(FormatIsoDate(JAN_1_2027), "2027-01-01");
    EXPECT_EQ(ParseIsoDate("2024-02-29"), DayFromYearMonthDay(2024, 2, 29));
    EXPECT_EQ(ParseIsoDate("2000-02-29"), DayFromYearMonthDay(2000, 2, 29));
    // 2023 and 1900 are no leap years, while 2000 above is one, since a century year must divide
    // by 400. The other strings have a month or day out of range, lie before day 0, or stray from
    // the exact YYYY-MM-DD form.
    for (const char* bad :
         {"2023-02-29", "1900-02-29", "2024-04-31", "2024-13-01", "2024-00-10", "1969-12-31", "2024-1-01",
          "2024-01-1 ", "2024/01/01", "+024-01-01", "", "2024-01-010"}) {
        EXPECT_FALSE(ParseIsoDate(bad)) << bad;
    }
}

TEST(HealthHistory, RecordsRoundTripThroughTheirLines)
{
    const HealthRecord record{JAN_1_2027, "SN123", 45.2, 52.0, 312};
    const std::string line = FormatHealthRecord(record);
    EXPECT_EQ(line, "2027-01-01,SN123,45.200,52.000,312\n");
    // An unknown cycle count is written as an empty last field with its comma kept, and is read
    // back as no value, not as 0.
    const HealthRecord noCycles{JAN_1_2027 + 1, "BAT0", 45.2, 52.0, std::nullopt};
    EXPECT_EQ(FormatHealthRecord(noCycles), "2027-01-02,BAT0,45.200,52.000,\n");

    const std::vector<HealthRecord> read = ParseHealthHistory(FormatHealthCsv({record, noCycles}));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].day, JAN_1_2027);
    EXPECT_EQ(read[0].battery, "SN123");
    EXPECT_DOUBLE_EQ(read[0].fullWh, 45.2);
    EXPECT_DOUBLE_EQ(read[0].designWh, 52.0);
    EXPECT_EQ(read[0].cycles, 312);
    EXPECT_FALSE(read[1].cycles);
}

TEST(HealthHistory, TornLastLineIsDroppedAndEverythingBeforeKept)
{
    const std::string whole = std::string(HEALTH_CSV_HEADER) + "\n2027-01-01,BAT0,45.000,52.000,300\n"
                                                               "2027-01-02,BAT0,44.900,52.000,301\n";
    // Every cut of the last line, even one that still reads as a record ("...,30").
    const std::string last = "2027-01-03,BAT0,44.800,52.000,302\n";
    // The cuts run from nothing of the last line to all of it but its newline. Even that longest
    // cut adds no record, because a line counts only once its newline is there; otherwise 302 cut
    // to 30 would pass as a real cycle count.
    for (std::size_t cut = 0; cut < last.size(); ++cut) {
        const std::string text = whole + last.substr(0, cut);
        const std::vector<HealthRecord> read = ParseHealthHistory(text);
        ASSERT_EQ(read.size(), 2u) << cut;
        EXPECT_EQ(read[1].cycles, 301);
        // The length runs up to and including the last newline, so text cut to it loses just the
        // torn tail. Without any newline it is 0.
        EXPECT_EQ(WholeLinesLength(text), whole.size());
    }
    EXPECT_EQ(ParseHealthHistory(whole + last).size(), 3u);
    EXPECT_EQ(WholeLinesLength("no newline at all"), 0u);
}

TEST(HealthHistory, HostileLinesAreSkippedOneByOne)
{
    // The dated lines here avoid the days of the two good lines, 1 and 9 January. A bad line
    // accepted by mistake therefore raises the count, and is not hidden by the rule of one record
    // per day and battery.
    const char* const hostile[] = {
        "2027-01-05,BAT0,nan,52.000,1",
        "2027-01-05,BAT0,inf,52.000,1",
        "2027-01-05,BAT0,-45.000,52.000,1",
        "2027-01-05,BAT0,1e3,52.000,1",
        "2027-01-05,BAT0,45.0,0,1",
        "2027-01-05,BAT0,90.0,52.0,1",  // more than the full-over-design limit
        "2027-01-05,BAT0,45.0,52.0,-1",
        "2027-01-05,BAT0,45.0,52.0,1.5",
        "2027-01-05,BAT0,45.0,52.0,99999999999",
        "2027-01-05,BAT0,45.0,52.0,1,extra",
        "2027-01-05,BAT0,45.0,52.0",
        "2027-01-05,,45.0,52.0,1",
        "2027-01-05,B\"AT,45.0,52.0,1",
        "2027-02-30,BAT0,45.0,52.0,1",
        "2027-01-05,BAT0,4.5.0,52.0,1",
        "2027-01-05,BAT0,,52.0,1",
        "\x01\x02\xff garbage",
        ",,,,",
        HEALTH_CSV_HEADER,
    };
    std::string text = "2027-01-01,BAT0,45.000,52.000,300\n";
    for (const char* line : hostile) {
        text += std::string(line) + "\n";
    }
    text += std::string(600, 'x') + "\n";
    // This good line stands after all the bad ones, so it is found only if parsing goes on past
    // each of them. It ends in \r\n, and the carriage return must not spoil the cycle count before
    // it.
    text += "2027-01-09,BAT0,44.000,52.000,309\r\n";
    const std::vector<HealthRecord> read = ParseHealthHistory(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].day, JAN_1_2027);
    EXPECT_EQ(read[1].day, JAN_1_2027 + 8);
    EXPECT_EQ(read[1].cycles, 309);
}

TEST(HealthHistory, SecondRecordOfADayIsSkippedPerBattery)
{
    // Day and battery together form the key. The first BAT0 line wins, so 45.0 stays and 10.0 is
    // dropped, while BAT1 keeps its own record of the same day.
    const std::vector<HealthRecord> read = ParseHealthHistory("2027-01-01,BAT0,45.000,52.000,1\n"
                                                              "2027-01-01,BAT0,10.000,52.000,2\n"
                                                              "2027-01-01,BAT1,20.000,25.000,3\n");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_DOUBLE_EQ(read[0].fullWh, 45.0);
    EXPECT_EQ(read[1].battery, "BAT1");
}

// The cycle count is fixed at 12, which the test below looks for in the resulting record; nullopt
// leaves a capacity unknown.
BatteryWear Battery(const char* name, std::optional<double> full, std::optional<double> design)
{
    BatteryWear wear;
    wear.name = name;
    wear.fullWh = full;
    wear.designWh = design;
    wear.cycles = 12;
    return wear;
}

TEST(HealthHistory, AtMostOneRecordADayPerBatteryWithKnownFigures)
{
    // BAT2 has no full capacity, and BAT3 holds 80 of 25 Wh, 3.2 times its design, so neither
    // gives a record. BAT0 and BAT1 remain.
    const std::vector<BatteryWear> batteries = {Battery("BAT0", 45.0, 52.0), Battery("BAT1", 20.0, 25.0),
                                                Battery("BAT2", std::nullopt, 25.0),
                                                Battery("BAT3", 80.0, 25.0)};
    const std::vector<HealthRecord> fresh = RecordsDue({}, batteries, JAN_1_2027);
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0].battery, "BAT0");
    EXPECT_EQ(fresh[0].day, JAN_1_2027);
    EXPECT_EQ(fresh[0].cycles, 12);
    EXPECT_EQ(fresh[1].battery, "BAT1");

    // Recorded today already: nothing; yesterday: one again; a record from a later day
    // (the clock was set back) counts as today's.
    const std::vector<HealthRecord> today = {HealthRecord{JAN_1_2027, "BAT0", 45.0, 52.0, 1}};
    // The history knows BAT0 alone, so BAT1 is still due: the check is made per battery, not once
    // for the day.
    const std::vector<HealthRecord> dueToday = RecordsDue(today, batteries, JAN_1_2027);
    ASSERT_EQ(dueToday.size(), 1u);
    EXPECT_EQ(dueToday[0].battery, "BAT1");
    EXPECT_EQ(RecordsDue(today, batteries, JAN_1_2027 + 1).size(), 2u);
    EXPECT_EQ(RecordsDue(today, batteries, JAN_1_2027 - 3).size(), 1u);
}

TEST(HealthHistory, AppendTextStartsANewFileWithItsHeader)
{
    const std::vector<HealthRecord> records = {HealthRecord{JAN_1_2027, "BAT0", 45.0, 52.0, 1}};
    // The header is written only when the existing text is empty and there is a record to add;
    // with no records an empty file stays empty.
    EXPECT_EQ(AppendText("", records),
              std::string(HEALTH_CSV_HEADER) + "\n2027-01-01,BAT0,45.000,52.000,1\n");
    EXPECT_EQ(AppendText(std::string(HEALTH_CSV_HEADER) + "\n", records),
              "2027-01-01,BAT0,45.000,52.000,1\n");
    EXPECT_EQ(AppendText("", {}), "");
}

}  // namespace
}  // namespace voltrace
