// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <array>
#include <cstdint>
#include <string>

namespace voltrace {

// Facts derived from one reading; every one is false when the read failed.
struct PowerStatusFacts {
    bool percentKnown = false;
    bool lineKnown = false;
    bool flagKnown = false;
    bool charging = false;
    bool onBattery = false;
};

PowerStatusFacts DerivePowerStatusFacts(const PowerStatusRecord& status, bool statusRead);

// Everything the status panel shows for a successful read.
struct DecodedStatus {
    std::string powerSource;  // control 1002
    std::string batteryFlag;  // control 1003
    std::string percent;      // control 1004 and the tray tooltip
    std::string remaining;    // control 1005
    std::string expected;     // control 1006
    int ledBase = 0;          // 0, 2, 4 or 6
    int gaugePosition = 0;    // BatteryLifePercent as it stands (255 shows a full bar)
    int colorState = 0;       // gauge colour state 0..4
};

DecodedStatus DecodePowerStatus(const PowerStatusRecord& status);

// "h:mm" for a battery life in seconds, "No Info" for -1.
std::string FormatLifeTime(std::int32_t seconds);

// The texts shown for a failed read.
inline constexpr const char* STATUS_UNAVAILABLE = "Unavailable";
inline constexpr const char* PERCENT_UNKNOWN_TEXT = "**";

// The widest texts the life time fields 1005 and 1006 may show: "No Info", the failed
// read's text and the longest "h:mm". Every other "h:mm" has at most as many digits, minus
// signs and colons as that one, so it is never wider where each digit is drawn as wide as
// the widest digit.
std::array<std::string, 3> WidestLifeTimeTexts();

}  // namespace voltrace
