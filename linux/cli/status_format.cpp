// SPDX-License-Identifier: MIT
#include "linux/cli/status_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace voltrace {

namespace {

// Turns one power reading and the learned charge curves into a status line, JSON, a waybar object
// or CSV. AddProfileFigure goes first, because it writes the learned times and their sources into
// the report; the status formatters only read that report and otherwise fall back to the
// platform's time to empty. The small predicates decide what is known, so a missing value comes
// out as null, "**" or "unknown" and not as a raw marker. The CSV export skips the report and
// reads the store directly.
bool PercentKnown(const StatusReport& report)
{
    return report.statusRead && report.status.BatteryLifePercent <= 100;
}

// The unknown marker is a whole value, not a bit, so it has to be ruled out before Charging or
// NoBattery mask single bits.
bool FlagsKnown(const StatusReport& report)
{
    return report.statusRead && report.status.BatteryFlag != BATTERY_FLAGS_UNKNOWN;
}

// Any line status other than offline or online counts as unknown. OnBattery is then false too, so
// a false OnBattery alone does not mean mains power.
bool LineKnown(const StatusReport& report)
{
    return report.statusRead && (report.status.ACLineStatus == POWER_LINE_OFFLINE ||
                                 report.status.ACLineStatus == POWER_LINE_ONLINE);
}

bool Charging(const StatusReport& report)
{
    return FlagsKnown(report) && (report.status.BatteryFlag & BATTERY_BIT_CHARGING) != 0;
}

// False when the flags are unknown, so a failed reading still prints a full line: "Unknown **%
// unknown".
bool NoBattery(const StatusReport& report)
{
    return FlagsKnown(report) && (report.status.BatteryFlag & BATTERY_BIT_NO_BATTERY) != 0;
}

bool OnBattery(const StatusReport& report)
{
    return LineKnown(report) && report.status.ACLineStatus == POWER_LINE_OFFLINE;
}

// The platform's times to empty count only on battery: on mains a battery that reports
// discharging (a charger too weak for the load) is not what the machine runs on.
std::int32_t PlatformSeconds(const StatusReport& report)
{
    // Any negative platform time becomes LIFE_TIME_UNKNOWN, so callers need only test for 0 or
    // more; 0 itself is a known time.
    return OnBattery(report) && !NoBattery(report) && report.status.BatteryLifeTime >= 0
               ? report.status.BatteryLifeTime
               : LIFE_TIME_UNKNOWN;
}

std::int32_t FullLifeSeconds(const StatusReport& report)
{
    return OnBattery(report) && !NoBattery(report) && report.status.BatteryFullLifeTime >= 0
               ? report.status.BatteryFullLifeTime
               : LIFE_TIME_UNKNOWN;
}

std::string SourceName(const StatusReport& report)
{
    if (!LineKnown(report)) {
        return "Unknown";
    }
    return OnBattery(report) ? "Battery" : "A/C Power";
}

// The length of the valid UTF-8 sequence that starts at text[i] and is not plain ASCII,
// or 0 where the bytes there are none.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i)
{
    // Reads past the end give 0, which lies outside every continuation range, so a sequence cut
    // off by the end of the text is rejected without reading beyond it.
    const auto byte = [&text](std::size_t at) {
        return at < text.size() ? static_cast<unsigned char>(text[at]) : 0u;
    };
    const unsigned lead = byte(i);
    unsigned low = 0x80;  // the range the first continuation byte must lie in
    unsigned high = 0xBF;
    std::size_t length = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. A stray
    // continuation byte (0x80 to 0xBF) falls through to the final else.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    // Only the first continuation byte has a narrowed range; later ones take the full 0x80 to
    // 0xBF. For E2 82 AC the length is 3, 82 passes the test above and AC passes here.
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// A JSON string holds text: a name whose bytes are no valid UTF-8 (a path is any bytes)
// shows U+FFFD for each byte that is not.
std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8SequenceAt(text, i);
            out += length == 0 ? std::string("\\ufffd") : text.substr(i, length);
            i += length == 0 ? 0 : length - 1;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // JSON forbids raw control characters in strings. The escape is six characters plus
            // the terminator, which fits the buffer.
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The value is evaluated even when it is not known, so callers must pass something that can be
// read either way, as value_or(0) does for the cycles.
std::string JsonInt(bool known, long long value)
{
    return known ? std::to_string(value) : "null";
}

std::string JsonBool(bool known, bool value)
{
    return known ? (value ? "true" : "false") : "null";
}

std::string ShortestDouble(double value)
{
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // with a dot in any locale. It adds no terminator, so the string ends at result.ptr.
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The quotes are part of the returned text, so that null can stand in the JSON unquoted.
const char* SourceJsonName(EstimateSource source)
{
    switch (source) {
    case EstimateSource::Profile: return "\"profile\"";
    case EstimateSource::Pace: return "\"pace\"";
    case EstimateSource::Platform: return "\"platform\"";
    case EstimateSource::None: break;
    }
    return "null";
}

bool IsLearned(EstimateSource source)
{
    return source == EstimateSource::Profile || source == EstimateSource::Pace;
}

// The time to empty shown: the learned one where known, else the platform's.
std::int32_t ShownRemainingSeconds(const StatusReport& report)
{
    return report.profileSeconds >= 0 ? report.profileSeconds : PlatformSeconds(report);
}

// A number rounded to decimals, with a dot whatever the locale; null when unknown.
std::string JsonNumber(const std::optional<double>& value, int decimals)
{
    // JSON has no NaN or infinity, so those become null as well.
    if (!value || !std::isfinite(*value)) {
        return "null";
    }
    // With one decimal, 87.46 becomes 874.6, rounds to 875 and gives 87.5.
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(*value * scale) / scale;
    // Negative zero compares equal to 0.0, so this drops its sign: -0.001 at two decimals prints
    // "0" and not "-0".
    if (rounded == 0.0) {
        rounded = 0.0;
    }
    return ShortestDouble(rounded);
}

const char* StateName(std::int32_t state)
{
    switch (state) {
    case SAMPLE_EMPTY: return "empty";
    case SAMPLE_PROJECTED: return "projected";
    case SAMPLE_SPARE: return "spare";
    case SAMPLE_OLDER: return "older";
    case SAMPLE_CURRENT: return "current";
    default: return "unknown";
    }
}

}  // namespace

void AddProfileFigure(StatusReport& report, const CProfileStore& store)
{
    // Every derived field is reset first, so each early return below leaves a consistent report
    // and a second call keeps nothing from the first.
    report.profileSeconds = LIFE_TIME_UNKNOWN;
    report.profileExtrapolated = false;
    report.profileExtrapolatedShare = 0.0;
    report.remainingSource = PlatformSeconds(report) >= 0 ? EstimateSource::Platform : EstimateSource::None;
    report.fullInSeconds = LIFE_TIME_UNKNOWN;
    report.fullInSource = EstimateSource::None;
    // Without a percent there is no place on the curve to start from. The platform's time to empty
    // can still be shown, but the time to full stays unknown.
    if (!PercentKnown(report) || NoBattery(report)) {
        return;
    }
    const double percent = static_cast<double>(report.status.BatteryLifePercent);
    if (Charging(report)) {
        const std::int32_t platform = report.statusRead ? report.platformToFullSeconds : LIFE_TIME_UNKNOWN;
        const BlendedEstimate full = EstimateTimeToFull(store, percent, platform);
        // The estimate may rest on the platform's figure, so its source is copied along; the text
        // says "(learned)" only for a profile or pace source.
        if (full.Known()) {
            report.fullInSeconds = full.seconds;
            report.fullInSource = full.source;
        }
        return;
    }
    if (!OnBattery(report)) {
        return;
    }
    // The platform's figures go into the blend too, so a known result is not necessarily a learned
    // one; its source decides below.
    const BlendedEstimate estimate =
        EstimateTimeLeft(store, percent, PlatformSeconds(report), FullLifeSeconds(report));
    // Only what the recorded curve says counts as the profile's figure.
    if (estimate.Known() && IsLearned(estimate.source)) {
        report.profileSeconds = estimate.seconds;
        report.profileExtrapolated = estimate.extrapolated;
        report.profileExtrapolatedShare = estimate.extrapolatedShare;
        report.remainingSource = estimate.source;
    }
}

std::string FormatHoursMinutes(std::int32_t seconds)
{
    char text[32];
    // 5430 seconds give 1 hour and 90 % 60 = 30 minutes, so "1:30". Hours are not wrapped at a
    // day: 90000 gives "25:00".
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 3600, seconds / 60 % 60);
    return text;
}

std::string StatusStateName(const StatusReport& report)
{
    // The battery flags are tested before the line status, so they decide even when the line is
    // unknown, and a set charging bit wins over an offline line. WaybarClass compares against
    // these names, so a change here must be carried over there.
    if (NoBattery(report)) {
        return "no battery";
    }
    if (Charging(report)) {
        return "charging";
    }
    if (!LineKnown(report)) {
        return "unknown";
    }
    if (OnBattery(report)) {
        return "discharging";
    }
    return PercentKnown(report) && report.status.BatteryLifePercent == 100 ? "full" : "not charging";
}

std::string FormatStatusText(const StatusReport& report)
{
    if (NoBattery(report)) {
        return LineKnown(report) ? SourceName(report) + ", no battery" : std::string("no battery");
    }
    // A complete line reads "Battery 57% discharging, 1:30 left (learned)".
    std::string line = SourceName(report) + " " +
                       (PercentKnown(report) ? std::to_string(report.status.BatteryLifePercent) : "**") +
                       "% " + StatusStateName(report);
    // While charging the time to full; else the time to empty.
    if (Charging(report)) {
        // While charging with no known time to full, nothing is appended, even if a time to empty
        // is known.
        if (report.fullInSeconds >= 0) {
            line += ", " + FormatHoursMinutes(report.fullInSeconds) + " to full" +
                    (IsLearned(report.fullInSource) ? " (learned)" : "");
        }
    } else if (ShownRemainingSeconds(report) >= 0) {
        line += ", " + FormatHoursMinutes(ShownRemainingSeconds(report)) + " left" +
                (IsLearned(report.remainingSource) ? " (learned)" : "");
    }
    return line;
}

std::string FormatStatusJson(const StatusReport& report)
{
    const bool profileKnown = report.profileSeconds >= 0;
    // Dot decimals whatever the locale.
    char share[32];
    const std::to_chars_result shareEnd = std::to_chars(
        share, share + sizeof share, report.profileExtrapolatedShare, std::chars_format::fixed, 2);
    // remaining_s is always the platform's own figure and profile_remaining_s the learned one;
    // remaining_source tells which of them the text line shows.
    return "{\"source\":" + (LineKnown(report) ? JsonString(SourceName(report)) : std::string("null")) +
           ",\"percent\":" + JsonInt(PercentKnown(report), report.status.BatteryLifePercent) +
           ",\"state\":" + JsonString(StatusStateName(report)) +
           ",\"charging\":" + JsonBool(FlagsKnown(report), Charging(report)) +
           ",\"on_battery\":" + JsonBool(LineKnown(report), OnBattery(report)) +
           ",\"flags\":" + JsonInt(FlagsKnown(report), report.status.BatteryFlag) +
           ",\"remaining_s\":" + JsonInt(PlatformSeconds(report) >= 0, PlatformSeconds(report)) +
           ",\"full_life_s\":" + JsonInt(FullLifeSeconds(report) >= 0, FullLifeSeconds(report)) +
           ",\"profile_remaining_s\":" + JsonInt(profileKnown, report.profileSeconds) +
           ",\"profile_extrapolated\":" + JsonBool(profileKnown, report.profileExtrapolated) +
           ",\"profile_extrapolated_share\":" +
           (profileKnown ? std::string(share, shareEnd.ptr) : std::string("null")) +
           ",\"remaining_source\":" + SourceJsonName(report.remainingSource) +
           ",\"full_in_s\":" + JsonInt(report.fullInSeconds >= 0, report.fullInSeconds) +
           ",\"full_in_source\":" + SourceJsonName(report.fullInSource) +
           ",\"data_file\":" + JsonString(report.dataFile) +
           ",\"health_percent\":" + JsonNumber(HealthPercent(report.wear), 1) +
           ",\"energy_full_wh\":" + JsonNumber(report.wear.fullWh, 3) +
           ",\"energy_full_design_wh\":" + JsonNumber(report.wear.designWh, 3) +
           ",\"cycles\":" + JsonInt(report.wear.cycles.has_value(), report.wear.cycles.value_or(0)) +
           ",\"health_trend_points_per_year\":" + JsonNumber(report.healthTrendPointsPerYear, 2) + "}";
}

std::string WaybarClass(const StatusReport& report)
{
    const std::string state = StatusStateName(report);
    // Low and critical replace only "discharging", so 8% while charging stays "charging". Critical
    // is tested first because its range lies inside the low one: 10 is critical, 11 and 25 are
    // low, 26 is neither.
    if (state == "discharging" && PercentKnown(report)) {
        if (report.status.BatteryLifePercent <= WAYBAR_CRITICAL_PERCENT) {
            return "critical";
        }
        if (report.status.BatteryLifePercent <= WAYBAR_LOW_PERCENT) {
            return "low";
        }
    }
    // A space would split the name into two CSS classes, so "not charging" becomes "not-charging".
    std::string cssClass = state;
    std::replace(cssClass.begin(), cssClass.end(), ' ', '-');
    return cssClass;
}

std::string FormatStatusWaybar(const StatusReport& report)
{
    // Without a battery the text is empty, which hides the module.
    std::string text;
    if (!NoBattery(report)) {
        // The bar shows the profile's figure where it knows one, else the platform's.
        text = (PercentKnown(report) ? std::to_string(report.status.BatteryLifePercent) : "**") + "%";
        // Only a time to empty goes into the bar itself; the time to full appears in the tooltip.
        const std::int32_t seconds = ShownRemainingSeconds(report);
        if (seconds >= 0 && OnBattery(report)) {
            text += " " + FormatHoursMinutes(seconds);
        }
    }
    std::string object = "{\"text\":" + JsonString(text) +
                         ",\"tooltip\":" + JsonString(FormatStatusText(report)) +
                         ",\"class\":" + JsonString(WaybarClass(report));
    // An unknown percent leaves the key out, where FormatStatusJson would write null.
    if (PercentKnown(report)) {
        object += ",\"percentage\":" + std::to_string(report.status.BatteryLifePercent);
    }
    return object + "}";
}

std::string FormatStatus(const StatusReport& report, StatusFormat format)
{
    switch (format) {
    case StatusFormat::Json: return FormatStatusJson(report);
    case StatusFormat::Waybar: return FormatStatusWaybar(report);
    // Text leaves the switch for the last return, which also catches a value outside the enum.
    case StatusFormat::Text: break;
    }
    return FormatStatusText(report);
}

std::string FormatProfilesCsv(const CProfileStore& store)
{
    std::string csv = "profile,minute,value,charge_percent,state\n";
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        // Empty samples get a row too, so the number of rows does not depend on what has been
        // recorded.
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            const double value = store.Value(curve, i);
            // The charge curve stores the percent itself, the discharge curve the percent used
            // since full: a stored 30 there stands for 70.
            const double percent = curve == CURVE_CHARGE ? value : 100.0 - value;
            csv += curve == CURVE_CHARGE ? "charge," : "discharge,";
            // No field can hold a comma or a quote, since numbers use a dot and states are plain
            // words, so nothing needs quoting.
            csv += std::to_string(i) + "," + ShortestDouble(value) + "," + ShortestDouble(percent) + "," +
                   StateName(store.State(curve, i)) + "\n";
        }
    }
    return csv;
}

}  // namespace voltrace
