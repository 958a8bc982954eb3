// SPDX-License-Identifier: MIT
#include "core/health_history.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace voltrace {

namespace {

// Turns battery wear into lines of comma-separated text and back, and decides which batteries need
// a new line. Reading keeps the whole lines, passes each through the strict field parsers and
// drops what fails. The records that come out are compared with the batteries' present state, and
// those due are formatted for appending. The functions work on values passed in and share no
// state; writer and parsers must agree on the field order and on an empty cycle count meaning
// unknown.
constexpr std::size_t FIELD_COUNT = 5;
// A line longer than this is no record of ours.
constexpr std::size_t MAX_LINE_LENGTH = 512;

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // Stops at one piece more than a record has, enough for the caller to see that there are too
    // many fields. The pieces are views into the line and live no longer than its text.
    while (fields.size() <= FIELD_COUNT) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return fields;
}

// A plain decimal: digits with at most one point, nothing else (no sign, exponent,
// "nan" or "inf").
std::optional<double> ParseAmount(std::string_view text)
{
    if (text.empty() || text.size() > 32) {
        return std::nullopt;
    }
    // The scan comes first because from_chars by itself would take a minus sign, "inf" or "nan". A
    // lone point passes the scan and needs its own test.
    int points = 0;
    for (const char c : text) {
        if (c == '.') {
            ++points;
        } else if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    if (points > 1 || text == ".") {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Empty for unknown; otherwise digits only.
std::optional<std::optional<long long>> ParseCycles(std::string_view text)
{
    // The outer optional says whether the field is valid, the inner one whether the count is
    // known: an empty field is valid but unknown.
    if (text.empty()) {
        return std::optional<long long>();
    }
    // Nine digits at most, so the sum below cannot overflow.
    if (text.size() > 9) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return std::optional<long long>(value);
}

bool KeyAcceptable(std::string_view key)
{
    // A line break inside a key would split its record in two when read back.
    if (key.empty() || key.size() > 128) {
        return false;
    }
    for (const char c : key) {
        // Where char is signed, bytes above 0x7F are negative and would fail the control character
        // test; the cast lets UTF-8 letters through.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"') {
            return false;
        }
    }
    return true;
}

std::optional<HealthRecord> ParseRecord(std::string_view line)
{
    // Lines ending in CR LF still carry the CR here, which would spoil the cycles field.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.size() > MAX_LINE_LENGTH) {
        return std::nullopt;
    }
    const std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() != FIELD_COUNT) {
        return std::nullopt;
    }
    const std::optional<CivilDay> day = ParseIsoDate(fields[0]);
    const std::optional<double> full = ParseAmount(fields[2]);
    const std::optional<double> design = ParseAmount(fields[3]);
    const std::optional<std::optional<long long>> cycles = ParseCycles(fields[4]);
    if (!day || !KeyAcceptable(fields[1]) || !full || !design || !cycles) {
        return std::nullopt;
    }
    BatteryWear wear;
    wear.fullWh = full;
    wear.designWh = design;
    // The check may clear a capacity, so both are tested again. The record then takes the parsed
    // numbers, not the checked copy's.
    wear = CheckedWear(wear);
    if (!wear.fullWh || !wear.designWh) {
        return std::nullopt;
    }
    return HealthRecord{*day, std::string(fields[1]), *full, *design, *cycles};
}

// Three decimals: a mWh is finer than any battery reports its capacity. Dot decimals
// whatever the locale.
std::string FormatAmount(double value)
{
    // The largest double has 309 digits before the point, so sign, point and three decimals still
    // fit and the conversion cannot run out of room.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Counts days from 1970-01-01, which gives 0. January and February belong to the year before, so a
// leap day falls at the end of the counted year.
CivilDay DayFromYearMonthDay(int year, unsigned month, unsigned day)
{
    // Days from civil, for the proleptic Gregorian calendar.
    const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are moved down first to keep yoe within
    // 0..399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Months are counted from March as 0; April is 1 and starts (153 + 2) / 5 = 31 days in.
    const long long doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DayFromYearMonthDay, with the same 400-year eras of 146097 days and years
// starting in March.
std::string FormatIsoDate(CivilDay days)
{
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on an era's final
    // day, 146096, which would otherwise give year 400 instead of 399.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", year, month, day);
    return buffer;
}

std::optional<CivilDay> ParseIsoDate(std::string_view text)
{
    // The fixed length makes the indexing below valid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const auto number = [&text](std::size_t from, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = from; i < from + length; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const std::optional<int> year = number(0, 4);
    const std::optional<int> month = number(5, 2);
    const std::optional<int> day = number(8, 2);
    if (!year || !month || !day || *year < 1970 || *month < 1 || *month > 12 || *day < 1) {
        return std::nullopt;
    }
    // 2023-02-30, for example, gives the day number of 2023-03-02, whose text differs.
    const CivilDay result =
        DayFromYearMonthDay(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    // A day past the month's end would come back as another date.
    if (FormatIsoDate(result) != text) {
        return std::nullopt;
    }
    return result;
}

std::size_t WholeLinesLength(std::string_view text)
{
    // A last line without its newline, as an interrupted write leaves, does not count: "ab\ncd"
    // gives 3.
    const std::size_t lastNewline = text.rfind('\n');
    return lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
}

std::vector<HealthRecord> ParseHealthHistory(std::string_view text)
{
    // After this cut every remaining line ends in a newline, so the find in the loop cannot fail.
    text = text.substr(0, WholeLinesLength(text));
    std::vector<HealthRecord> records;
    std::set<std::pair<CivilDay, std::string>> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::optional<HealthRecord> record = ParseRecord(text.substr(start, end - start));
        start = end + 1;
        // The first record of a day and battery wins. A line that fails to parse is skipped and
        // does not block a later good one.
        if (record && seen.emplace(record->day, record->battery).second) {
            records.push_back(*record);
        }
    }
    return records;
}

std::string FormatHealthRecord(const HealthRecord& record)
{
    return FormatIsoDate(record.day) + ',' + record.battery + ',' + FormatAmount(record.fullWh) + ',' +
           FormatAmount(record.designWh) + ',' + (record.cycles ? std::to_string(*record.cycles) : "") + '\n';
}

std::vector<HealthRecord> RecordsDue(const std::vector<HealthRecord>& history,
                                     const std::vector<BatteryWear>& batteries, CivilDay today)
{
    std::vector<HealthRecord> due;
    std::set<std::string> keys;
    for (const BatteryWear& raw : batteries) {
        const BatteryWear battery = CheckedWear(raw);
        const std::string key = WearKey(battery);
        // The key is inserted last, so a battery without usable capacities does not take it from a
        // later one with the same key.
        if (!battery.fullWh || !battery.designWh || !KeyAcceptable(key) || !keys.insert(key).second) {
            continue;
        }
        bool recorded = false;
        for (const HealthRecord& record : history) {
            // A record dated after today also counts, so a clock set back adds nothing until it
            // has passed that date.
            recorded = recorded || (record.battery == key && record.day >= today);
        }
        if (!recorded) {
            due.push_back(HealthRecord{today, key, *battery.fullWh, *battery.designWh, battery.cycles});
        }
    }
    return due;
}

std::string AppendText(std::string_view existingText, const std::vector<HealthRecord>& records)
{
    std::string text;
    // Nothing due gives empty text, without even a header.
    if (records.empty()) {
        return text;
    }
    // The header is added when there is no whole line yet, whether the text is empty or one
    // unfinished line.
    if (WholeLinesLength(existingText) == 0) {
        text = std::string(HEALTH_CSV_HEADER) + '\n';
    }
    for (const HealthRecord& record : records) {
        text += FormatHealthRecord(record);
    }
    return text;
}

std::string FormatHealthCsv(const std::vector<HealthRecord>& history)
{
    // Unlike AppendText, this writes the header even for an empty history.
    std::string text = std::string(HEALTH_CSV_HEADER) + '\n';
    for (const HealthRecord& record : history) {
        text += FormatHealthRecord(record);
    }
    return text;
}

}  // namespace voltrace
