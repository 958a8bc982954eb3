// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "tests/support/fake_power.h"

#include <array>
#include <optional>

namespace voltrace {

// One tick of a walk through the decode table and what the window shows after it.
struct StatusTickCase {
    const char* name;
    std::optional<PowerStatusRecord> reading;  // nullopt: the read fails
    std::array<const char*, 5> texts;          // controls 1002 to 1006
    int ledBase;
    int colorState;
    int gaugePosition;  // as the status value carries it: the percent as read, 255 included
    int barPosition;    // where the gauge, with its range of 0 to 100, stands
    bool gaugeEnabled;
    const char* tip;
    const char* recorderCall;  // "record <charging> <on battery> <percent>" or "hold"
};

// Each tick builds on the tick before, so a failed read shows what it keeps; the LED's
// blink starts off, so the first tick shows image ledBase + 1.
inline const StatusTickCase STATUS_TICK_WALK[] = {
    {"high and charging on mains",
     Reading(1, 9, 87),
     {"A/C Power", "High Charging ", "87%", "No Info", "No Info"},
     6,
     4,
     87,
     87,
     true,
     "87%",
     "record 1 0 87"},
    {"failed read keeps LED, gauge and tip",
     std::nullopt,
     {"Unavailable", "Unavailable", "**", "Unavailable", "Unavailable"},
     6,
     4,
     87,
     87,
     false,
     "87%",
     "hold"},
    {"on battery, no level flag",
     Reading(0, 0, 57, 5400, 18000),
     {"Battery", "", "57%", "1:30", "5:00"},
     4,
     3,
     57,
     57,
     true,
     "57%",
     "record 0 1 57"},
    {"flag unknown",
     Reading(1, 255, 40, 3599, 3600),
     {"A/C Power", "No Info", "40%", "0:59", "1:00"},
     2,
     0,
     40,
     40,
     true,
     "40%",
     "hold"},
    {"line unknown, low and critical, percent unknown",
     Reading(255, 6, 255, 0, -1),
     {"No Info", "Low Critical ", "**", "0:00", "No Info"},
     0,
     1,
     255,
     100,
     true,
     "**",
     "hold"},
    {"no battery exactly",
     Reading(1, 128, 100),
     {"A/C Power", "Not Detected ", "100%", "No Info", "No Info"},
     0,
     0,
     100,
     100,
     true,
     "100%",
     "record 0 0 100"},
    {"no battery and charging",
     Reading(1, 136, 100),
     {"A/C Power", "Charging Not Detected ", "100%", "No Info", "No Info"},
     6,
     3,
     100,
     100,
     true,
     "100%",
     "record 1 0 100"},
    {"low on battery",
     Reading(0, 2, 20, 1200, 7200),
     {"Battery", "Low ", "20%", "0:20", "2:00"},
     4,
     2,
     20,
     20,
     true,
     "20%",
     "record 0 1 20"},
    {"everything unknown",
     Reading(255, 255, 255, -1, -1),
     {"No Info", "No Info", "**", "No Info", "No Info"},
     2,
     0,
     255,
     100,
     true,
     "**",
     "hold"},
    {"flag 0 on mains",
     Reading(1, 0, 50, 60, 59),
     {"A/C Power", "", "50%", "0:01", "0:00"},
     0,
     3,
     50,
     50,
     true,
     "50%",
     "record 0 0 50"},
    {"a second failed read",
     std::nullopt,
     {"Unavailable", "Unavailable", "**", "Unavailable", "Unavailable"},
     0,
     3,
     50,
     50,
     false,
     "50%",
     "hold"},
};

}  // namespace voltrace
