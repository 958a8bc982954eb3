// SPDX-License-Identifier: MIT
#pragma once

#include "core/battery_wear.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltrace {

// The wear history's file name; it lives beside the data file.
inline constexpr const char* HEALTH_FILE_NAME = "Voltrace-health.csv";
inline constexpr const char* HEALTH_CSV_HEADER = "date,battery,energy_full_wh,energy_full_design_wh,cycles";

// A day as the count of days since 1970-01-01 (negative before it).
using CivilDay = long long;

// "YYYY-MM-DD"; nothing when the text is not exactly a real date of the years 1970..9999.
std::optional<CivilDay> ParseIsoDate(std::string_view text);
std::string FormatIsoDate(CivilDay day);
CivilDay DayFromYearMonthDay(int year, unsigned month, unsigned day);

// One day's figures of one battery.
struct HealthRecord {
    CivilDay day = 0;
    std::string battery;  // WearKey of the battery
    double fullWh = 0.0;
    double designWh = 0.0;
    std::optional<long long> cycles;
};

// The history's records in the file's order. Only lines ended by a newline count: the
// last line of a file cut short while it was written is dropped. A line that is not a
// record (the header, a damaged or hostile line, figures CheckedWear would refuse, a
// second record of a battery for the same day) is skipped, and the lines around it
// still count.
std::vector<HealthRecord> ParseHealthHistory(std::string_view text);

// How many bytes of text are whole lines: what remains when a torn last line is cut.
std::size_t WholeLinesLength(std::string_view text);

// One record as its line, with its newline.
std::string FormatHealthRecord(const HealthRecord& record);

// The records to append today for the batteries whose figures are known, at most one
// per battery a day: none for a battery that already has a record dated today or
// later (a clock set back does not add a second one).
std::vector<HealthRecord> RecordsDue(const std::vector<HealthRecord>& history,
                                     const std::vector<BatteryWear>& batteries, CivilDay today);

// The lines to append to a history file whose whole lines are existingText: the
// header first when there are none yet.
std::string AppendText(std::string_view existingText, const std::vector<HealthRecord>& records);

// The history as CSV for export: the header, then every record as the file holds it.
std::string FormatHealthCsv(const std::vector<HealthRecord>& history);

}  // namespace voltrace
