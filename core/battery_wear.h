// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace voltrace {

// A battery is never trusted to be much larger than it was built: a full-charge figure
// above this share of the design is a firmware's nonsense, not a figure.
inline constexpr double WEAR_FULL_OVER_DESIGN_LIMIT = 1.5;

// What one battery says of its wear. Known figures have passed CheckedWear.
struct BatteryWear {
    std::string name;                // the supply's name, "BAT0"
    std::string serial;              // empty when the battery gives none
    std::string model;               // empty when the battery gives none
    std::optional<double> fullWh;    // what a full charge holds now
    std::optional<double> designWh;  // what it held when new
    std::optional<long long> cycles;
};

// The figures as the platform gave them, with what cannot be true made unknown: a
// design of 0 or less, a full charge that is negative or above the limit share of the
// design (both then unknown, as neither can be told to be the wrong one), a value that
// is not finite, a negative cycle count.
BatteryWear CheckedWear(BatteryWear wear);

// Full over design, in percent; unknown unless both are known.
std::optional<double> HealthPercent(const BatteryWear& wear);

// All batteries as one: the capacities summed (unknown when any battery lacks one);
// the cycle count of a single battery (cycles of several do not add up).
BatteryWear CombinedWear(const std::vector<BatteryWear>& batteries);

// The name a battery's records go by: its serial number, else its model, else its
// supply's name; characters that would break a CSV field become '_'.
std::string WearKey(const BatteryWear& wear);

}  // namespace voltrace
