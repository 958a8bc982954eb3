// SPDX-License-Identifier: MIT
#include "core/status_decode.h"

#include <charconv>
#include <limits>

namespace voltrace {

namespace {

// The words of the battery flag text, in the order in which they are appended.
struct FlagWord {
    std::uint8_t bit;
    const char* word;
};
constexpr FlagWord FLAG_WORDS[] = {
    {BATTERY_BIT_HIGH, "High "},
    {BATTERY_BIT_LOW, "Low "},
    {BATTERY_BIT_CRITICAL, "Critical "},
    {BATTERY_BIT_CHARGING, "Charging "},
    {BATTERY_BIT_NO_BATTERY, "Not Detected "},
};

constexpr const char* NO_INFO_TEXT = "No Info";

std::string PowerSourceText(std::uint8_t line)
{
    switch (line) {
    case POWER_LINE_OFFLINE: return "Battery";
    case POWER_LINE_ONLINE: return "A/C Power";
    default: return NO_INFO_TEXT;
    }
}

std::string BatteryFlagText(std::uint8_t flag)
{
    if (flag == BATTERY_FLAGS_UNKNOWN) {
        return NO_INFO_TEXT;
    }
    std::string text;
    for (const FlagWord& entry : FLAG_WORDS) {
        if ((flag & entry.bit) != 0) {
            text += entry.word;
        }
    }
    return text;
}

int LedBase(const PowerStatusRecord& status)
{
    if (status.BatteryFlag == BATTERY_FLAGS_UNKNOWN) {
        return 2;  // red
    }
    if (status.ACLineStatus == POWER_LINE_OFFLINE) {
        return 4;  // yellow
    }
    return (status.BatteryFlag & BATTERY_BIT_CHARGING) != 0 ? 6 : 0;  // green, grey
}

int GaugeColorState(std::uint8_t flag)
{
    if (flag == BATTERY_FLAGS_UNKNOWN || flag == BATTERY_BIT_NO_BATTERY) {
        return 0;  // grey
    }
    if ((flag & BATTERY_BIT_HIGH) != 0) {
        return 4;  // green
    }
    if ((flag & BATTERY_BIT_CRITICAL) != 0) {
        return 1;  // red
    }
    if ((flag & BATTERY_BIT_LOW) != 0) {
        return 2;  // yellow
    }
    return 3;  // blue
}

std::string PercentText(std::uint8_t percent)
{
    if (percent == PERCENT_UNKNOWN) {
        return PERCENT_UNKNOWN_TEXT;
    }
    // "%d%%" without the printf machinery: this runs on every status tick.
    char text[8];
    char* end = std::to_chars(text, text + 3, static_cast<int>(percent)).ptr;
    *end++ = '%';
    return std::string(text, end);
}

}  // namespace

PowerStatusFacts DerivePowerStatusFacts(const PowerStatusRecord& status, bool statusRead)
{
    PowerStatusFacts facts;
    if (!statusRead) {
        return facts;
    }
    facts.percentKnown = status.BatteryLifePercent != PERCENT_UNKNOWN;
    facts.lineKnown = status.ACLineStatus != POWER_LINE_UNKNOWN;
    facts.flagKnown = status.BatteryFlag != BATTERY_FLAGS_UNKNOWN;
    facts.charging = facts.flagKnown && (status.BatteryFlag & BATTERY_BIT_CHARGING) != 0;
    facts.onBattery = facts.lineKnown && status.ACLineStatus == POWER_LINE_OFFLINE;
    return facts;
}

std::string FormatLifeTime(std::int32_t seconds)
{
    if (seconds == LIFE_TIME_UNKNOWN) {
        return NO_INFO_TEXT;
    }
    // Integer division truncates toward zero, for negative times too.
    const int hours = seconds / 3600;
    const int minutes = seconds / 60 - hours * 60;
    // "%d:%02d" written with to_chars, a quarter of snprintf's cost on every tick. The
    // minutes take a leading zero only when they are one digit and not negative; a negative
    // one-digit minute ("-5") already fills the two places, as printf would have it.
    constexpr int INT_DIGITS = 11;  // "-2147483648"
    char text[2 * INT_DIGITS + 2];
    char* end = std::to_chars(text, text + INT_DIGITS, hours).ptr;
    *end++ = ':';
    if (minutes >= 0 && minutes < 10) {
        *end++ = '0';
    }
    end = std::to_chars(end, end + INT_DIGITS, minutes).ptr;
    return std::string(text, end);
}

std::array<std::string, 3> WidestLifeTimeTexts()
{
    return {FormatLifeTime(std::numeric_limits<std::int32_t>::min()), NO_INFO_TEXT, STATUS_UNAVAILABLE};
}

DecodedStatus DecodePowerStatus(const PowerStatusRecord& status)
{
    DecodedStatus decoded;
    decoded.powerSource = PowerSourceText(status.ACLineStatus);
    decoded.batteryFlag = BatteryFlagText(status.BatteryFlag);
    decoded.ledBase = LedBase(status);
    decoded.percent = PercentText(status.BatteryLifePercent);
    decoded.remaining = FormatLifeTime(status.BatteryLifeTime);
    decoded.expected = FormatLifeTime(status.BatteryFullLifeTime);
    decoded.gaugePosition = status.BatteryLifePercent;
    decoded.colorState = GaugeColorState(status.BatteryFlag);
    return decoded;
}

}  // namespace voltrace
