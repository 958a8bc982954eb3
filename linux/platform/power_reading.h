// SPDX-License-Identifier: MIT
#pragma once

#include "core/battery_wear.h"

#include <optional>
#include <vector>

namespace voltrace {

// What a power source said, before it is turned into the five status fields.
// Every value is optional: a source that cannot tell leaves it empty.
enum class LineState { Unknown, Offline, Online };

enum class BatteryPresence { Unknown, Absent, Present };

enum class ChargeState {
    Unknown,
    Charging,
    Discharging,
    Empty,
    Full,
    NotCharging,  // on external power but held, e.g. by a charge limit
};

struct PowerReading {
    LineState line = LineState::Unknown;
    BatteryPresence battery = BatteryPresence::Unknown;
    ChargeState state = ChargeState::Unknown;
    std::optional<double> percent;       // combined charge, 0..100
    std::optional<double> energyWh;      // energy left in the batteries
    std::optional<double> energyFullWh;  // energy of the batteries when full
    std::optional<double> rateW;         // present charge or discharge rate, magnitude
    // Each battery's capacities against its design, as far as the source tells them;
    // the tree gives them with every reading, UPower through CUPowerClient::Wear.
    std::vector<BatteryWear> wear;
};

}  // namespace voltrace
