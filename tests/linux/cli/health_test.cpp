// SPDX-License-Identifier: MIT
#include "linux/cli/health_file.h"
#include "linux/cli/health_format.h"
#include "linux/cli/health_svg.h"
#include "tests/support/temp_dir.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

// Checks the battery health code from wear figures and daily records through to its outputs: the
// text line, the status JSON, the CSV file and the SVG chart. Wear builds what a battery reports
// now and Falling builds its recorded past, and the formatters combine the two. The file tests
// append records to a CSV in a temporary directory and read them back, also when it is torn,
// oversized or not a regular file. This fixed day is passed in wherever a current day is needed,
// so the expected dates and trends do not depend on the clock.
const CivilDay TODAY = DayFromYearMonthDay(2027, 1, 3);

// Records are matched to a battery by serial, or by name when the serial is empty: a battery with
// serial SN1 finds the records keyed SN1, one without finds those keyed BAT0.
BatteryWear Wear(const char* name, std::optional<double> full, std::optional<double> design,
                 std::optional<long long> cycles, const char* serial = "")
{
    BatteryWear wear;
    wear.name = name;
    wear.serial = serial;
    wear.fullWh = full;
    wear.designWh = design;
    wear.cycles = cycles;
    return wear;
}

// Records of one battery every 30 days back from today, falling by step Wh each time.
std::vector<HealthRecord> Falling(const std::string& key, int count, double first, double step)
{
    std::vector<HealthRecord> history;
    for (int i = 0; i < count; ++i) {
        // The oldest record comes first and the last one falls on TODAY. With count 7, first 47.0
        // and step 0.52 the days run from 180 days back to today and the capacity from 47.0 down
        // to 43.88 Wh. A negative step makes it rise.
        history.push_back(HealthRecord{TODAY - 30 * (count - 1 - i), key, first - step * i, 52.0, 300 + i});
    }
    return history;
}

TEST(HealthText, OneLinePerBatteryWithTheTrendOverItsDays)
{
    // 52 Wh design, falling 0.52 Wh (one point) every 30 days over 180 days: the line
    // falls 365/30 points a year, 6 points over the 180 days.
    const std::vector<HealthRecord> history = Falling("SN1", 7, 47.0, 0.52);
    // The percentage comes from the present figures, 45.24 / 52 = 87 %, and not from the newest
    // record. BAT1 lacks a full capacity, a cycle count and records, and each gap gets its own
    // wording.
    const std::string text = FormatHealthText(
        {Wear("BAT0", 45.24, 52.0, 312, "SN1"), Wear("BAT1", std::nullopt, 20.0, std::nullopt)}, history,
        TODAY);
    EXPECT_EQ(text, "BAT0: 87 % of design (45.2 of 52.0 Wh), 312 cycles; -6.0 points in the last 180 days\n"
                    "BAT1: capacity against design unknown, cycles unknown; trend not known yet\n");
    EXPECT_EQ(FormatHealthText({}, history, TODAY), "no battery reports its capacity\n");

    // A rising line keeps its sign; one that rounds to nothing shows no minus.
    const std::string rising =
        FormatHealthText({Wear("BAT0", 45.0, 52.0, 1)}, Falling("BAT0", 7, 45.0, -0.52), TODAY);
    EXPECT_NE(rising.find("; +6.0 points in the last 180 days"), std::string::npos) << rising;
    const std::string flat =
        FormatHealthText({Wear("BAT0", 45.0, 52.0, 1)}, Falling("BAT0", 7, 45.0, 0.0001), TODAY);
    // Six steps of 0.0001 Wh are about 0.001 points, a fall that would print as -0.0 if the sign
    // were kept.
    EXPECT_NE(flat.find("; 0.0 points in the last 180 days"), std::string::npos) << flat;
}

TEST(HealthText, DotDecimalsWhateverTheLocale)
{
    // The locale is process-wide. Where de_DE is not installed setlocale changes nothing, and the
    // expected strings stay the same.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string text = FormatHealthText({Wear("BAT0", 45.24, 52.0, 312)}, {}, TODAY);
    const std::string line = FormatHealthRecord(HealthRecord{TODAY, "BAT0", 45.25, 52.0, 1});
    // Restored before the checks, so the tests that run later in this process do not inherit a
    // decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text, "BAT0: 87 % of design (45.2 of 52.0 Wh), 312 cycles; trend not known yet\n");
    EXPECT_EQ(line, "2027-01-03,BAT0,45.250,52.000,1\n");
}

TEST(HealthJson, TheBatteriesCombinedAndTheirTrend)
{
    StatusReport one;
    AddWearFigures(one, std::vector<BatteryWear>{Wear("BAT0", 45.24, 52.0, 312, "SN1")},
                   Falling("SN1", 7, 47.0, 0.52), TODAY);
    const std::string json = FormatStatusJson(one);
    // The trend is a yearly rate here, unlike the text line: one point every 30 days is 365 / 30 =
    // 12.17 points a year. The closing brace pins it as the last field.
    EXPECT_NE(json.find("\"health_percent\":87,\"energy_full_wh\":45.24,\"energy_full_design_wh\":52,"
                        "\"cycles\":312,\"health_trend_points_per_year\":-12.17}"),
              std::string::npos)
        << json;

    // Two batteries: capacities summed, cycles of neither, the combined days' trend.
    std::vector<HealthRecord> history = Falling("A", 7, 47.0, 0.52);
    // B stays level, so the sum falls from 67 to 63.88 Wh of 104 Wh, which is 3 points in 180 days
    // or 6.08 a year. The present health is 60 / 104 = 57.7 %.
    const std::vector<HealthRecord> other = Falling("B", 7, 20.0, 0.0);
    history.insert(history.end(), other.begin(), other.end());
    StatusReport two;
    AddWearFigures(two,
                   std::vector<BatteryWear>{Wear("A", 40.0, 52.0, 3, "A"), Wear("B", 20.0, 52.0, 4, "B")},
                   history, TODAY);
    const std::string both = FormatStatusJson(two);
    EXPECT_NE(both.find("\"health_percent\":57.7,\"energy_full_wh\":60,\"energy_full_design_wh\":104,"
                        "\"cycles\":null,\"health_trend_points_per_year\":-6.08}"),
              std::string::npos)
        << both;

    // A battery with no records of its own leaves the combined trend unknown.
    StatusReport unrecorded;
    AddWearFigures(unrecorded,
                   std::vector<BatteryWear>{Wear("A", 40.0, 52.0, 3, "A"), Wear("C", 20.0, 52.0, 4, "C")},
                   history, TODAY);
    EXPECT_NE(FormatStatusJson(unrecorded).find("\"health_trend_points_per_year\":null"), std::string::npos);

    StatusReport none;
    // No wear reading at all gives null figures, even though the history has records.
    AddWearFigures(none, std::nullopt, history, TODAY);
    EXPECT_NE(FormatStatusJson(none).find("\"health_percent\":null,\"energy_full_wh\":null"),
              std::string::npos);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own directory and no
// health file in it.
class HealthFileTest : public testing::Test {
protected:
    std::string Contents() const { return ReadFileText(path); }
    void Write(const std::string& text) const { WriteFileText(path, text); }

    // Must stay declared before path, whose initializer uses it; members are initialized in
    // declaration order.
    TempDir dir{"voltrace-health"};
    std::string path = dir.File(HEALTH_FILE_NAME);
};

TEST_F(HealthFileTest, ANewFileGetsItsHeaderAndOneLineADay)
{
    const std::vector<BatteryWear> batteries = {Wear("BAT0", 45.2, 52.0, 312)};
    HealthAppend first = AppendDueHealthRecords(path, batteries, TODAY);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(first.appended.size(), 1u);
    const std::string expected = std::string(HEALTH_CSV_HEADER) + "\n2027-01-03,BAT0,45.200,52.000,312\n";
    EXPECT_EQ(Contents(), expected);
    // The same day again, also with other figures: nothing more.
    EXPECT_TRUE(AppendDueHealthRecords(path, {Wear("BAT0", 40.0, 52.0, 400)}, TODAY).appended.empty());
    EXPECT_EQ(Contents(), expected);
    // Unknown figures: nothing, and no file made for them.
    fs::remove(path);
    EXPECT_TRUE(AppendDueHealthRecords(path, {Wear("BAT0", std::nullopt, 52.0, 1)}, TODAY).appended.empty());
    EXPECT_EQ(Contents(), "");
    EXPECT_TRUE(ReadHealthFile(path).empty());
    // Yesterday's append creates the file, and today's is then due because the newest record is of
    // another day.
    AppendDueHealthRecords(path, batteries, TODAY - 1);
    AppendDueHealthRecords(path, batteries, TODAY);
    // Asserted, since the next line indexes the second record.
    ASSERT_EQ(ReadHealthFile(path).size(), 2u);
    EXPECT_EQ(ReadHealthFile(path)[1].day, TODAY);
}

TEST_F(HealthFileTest, ATornLastLineIsCutBeforeTheNewOneAndNothingEarlierIsLost)
{
    const std::string kept = std::string(HEALTH_CSV_HEADER) + "\n2027-01-01,BAT0,45.300,52.000,310\n";
    // The torn line would read as a record of today with a wrong cycle count.
    Write(kept + "2027-01-03,BAT0,45.200,52.000,31");
    // A last line without a newline is not counted as a record. If it were, today would seem
    // recorded already and the append below would add nothing.
    EXPECT_EQ(ReadHealthFile(path).size(), 1u);
    const HealthAppend result = AppendDueHealthRecords(path, {Wear("BAT0", 45.2, 52.0, 312)}, TODAY);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(Contents(), kept + "2027-01-03,BAT0,45.200,52.000,312\n");
}

TEST_F(HealthFileTest, HostileContentIsSkippedAndKept)
{
    // A line of binary and an absurd one stay in the file; the good records around them count.
    const std::string text = std::string(HEALTH_CSV_HEADER) + "\n2027-01-01,BAT0,45.300,52.000,310\n" +
                             std::string("\0\xff\x01,,,\n", 7) + "2027-01-02,BAT0,1e308,52,1\n";
    // The explicit length 7 above keeps the leading NUL byte, at which a plain C string would end.
    // 1e308 is a valid double, so it is its size that disqualifies that line.
    Write(text);
    ASSERT_EQ(ReadHealthFile(path).size(), 1u);
    AppendDueHealthRecords(path, {Wear("BAT0", 45.2, 52.0, 312)}, TODAY);
    // The unreadable lines end in a newline, so unlike a torn tail they are not cut.
    EXPECT_EQ(Contents(), text + "2027-01-03,BAT0,45.200,52.000,312\n");
}

TEST_F(HealthFileTest, SomethingOtherThanAFileIsLeftAlone)
{
    fs::create_directory(path);
    EXPECT_NE(AppendDueHealthRecords(path, {Wear("BAT0", 45.2, 52.0, 312)}, TODAY).error, 0);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(ReadHealthFile(path).empty());
    // The directory has to go first, because mkfifo fails when the path exists.
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Neither the reader nor the writer waits on a pipe.
    EXPECT_TRUE(ReadHealthFile(path).empty());
    // Opening a FIFO normally blocks until the other end is opened, and nothing opens it here, so
    // a waiting call would hang this test.
    EXPECT_EQ(AppendDueHealthRecords(path, {Wear("BAT0", 45.2, 52.0, 312)}, TODAY).error, EINVAL);
}

TEST_F(HealthFileTest, AHugeFileIsReadFromItsTail)
{
    {
        // The inner scope closes the stream, which flushes it, before the file is read.
        std::ofstream file(path, std::ios::binary);
        const std::string filler(1023, 'x');
        // Each line is 1024 bytes with its newline. The loop ends only once written is above the
        // limit, so the filler alone is larger than what is read and the one good record lies at
        // the very end.
        for (std::size_t written = 0; written <= HEALTH_READ_LIMIT; written += filler.size() + 1) {
            file << filler << '\n';
        }
        file << "2027-01-02,BAT0,45.300,52.000,310\n";
    }
    const std::vector<HealthRecord> records = ReadHealthFile(path);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].cycles, 310);
}

// The chart's dots, as a browser would find them.
struct ChartDot {
    double cx, cy, percent;
};

// Appends to texts, keyed by CSS class, so a caller that parses a second chart has to clear the
// map first. trendRate is set only when a trend line is found and otherwise keeps its old value.
std::vector<ChartDot> Dots(const std::string& svg, std::map<QString, QStringList>& texts, QString& trendRate)
{
    std::vector<ChartDot> dots;
    QXmlStreamReader xml(QString::fromStdString(svg));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        // Copied before readElementText below moves the reader on to the element's end.
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("circle")) {
            dots.push_back(
                {a.value("cx").toDouble(), a.value("cy").toDouble(), a.value("data-percent").toDouble()});
        }
        if (xml.name() == QLatin1String("line") && a.value("class") == QLatin1String("trend")) {
            trendRate = a.value("data-points-per-year").toString();
        }
        if (xml.name() == QLatin1String("text")) {
            const QString cssClass = a.value("class").toString();
            texts[cssClass] << xml.readElementText();
        }
    }
    // atEnd() is also true after a parse error, so the loop ends on malformed XML and only this
    // check tells the two apart.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return dots;
}

TEST(HealthChart, TheSvgShowsEachRecordedDayAndTheTrendInTheLocalesWords)
{
    const std::vector<HealthRecord> history = Falling("SN1", 7, 47.0, 0.52);
    std::map<QString, QStringList> texts;
    QString trendRate;
    const std::vector<ChartDot> dots =
        Dots(HealthChartSvg(history, TODAY, QLocale(QLocale::German, QLocale::Germany)), texts, trendRate);
    // Asserted because the loop uses dots[1] as its reference step.
    ASSERT_EQ(dots.size(), 7u);
    for (std::size_t i = 0; i < dots.size(); ++i) {
        // From 47 / 52 = 90.385 % on the first day down to 84.385 % on the last.
        EXPECT_NEAR(dots[i].percent, (47.0 - 0.52 * static_cast<double>(i)) / 52.0 * 100.0, 1e-3);
        if (i > 0) {
            // Equal steps in days and in percent give equal steps on the page, down and right.
            EXPECT_NEAR(dots[i].cx - dots[i - 1].cx, dots[1].cx - dots[0].cx, 0.02);
            EXPECT_NEAR(dots[i].cy - dots[i - 1].cy, dots[1].cy - dots[0].cy, 0.02);
            // In SVG y grows downwards, so a lower percentage has a larger cy.
            EXPECT_GT(dots[i].cy, dots[i - 1].cy);
        }
    }
    EXPECT_EQ(trendRate.toDouble(), std::round(-365.0 / 30.0 * 1000.0) / 1000.0);
    // front() on an empty list is undefined, hence the assertion before it.
    ASSERT_FALSE(texts["date-label"].isEmpty());
    EXPECT_EQ(texts["date-label"].front(), QStringLiteral("07.07.26"));  // 180 days before 2027-01-03
    EXPECT_EQ(texts["trend-label"], QStringList{QStringLiteral("trend: -12,2 points a year")});
    EXPECT_TRUE(texts["percent-label"].contains(QStringLiteral("90 %")));

    // In English the same chart reads in English.
    texts.clear();
    Dots(HealthChartSvg(history, TODAY, QLocale(QLocale::English, QLocale::UnitedStates)), texts, trendRate);
    EXPECT_EQ(texts["date-label"].front(), QStringLiteral("7/7/26"));
    EXPECT_EQ(texts["trend-label"], QStringList{QStringLiteral("trend: -12.2 points a year")});
}

}  // namespace

}  // namespace voltrace
