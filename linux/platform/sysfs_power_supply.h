// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/power_reading.h"

#include <optional>
#include <string>

namespace voltrace {

inline constexpr const char* SYSFS_POWER_SUPPLY_ROOT = "/sys/class/power_supply";

// Reads the kernel's power_supply tree under root (normally SYSFS_POWER_SUPPLY_ROOT).
// Batteries of the system (type Battery, scope not Device, present not 0) are combined
// into one figure by energy, or by charge when that is all they expose; mains and USB
// supplies give the line status. Missing or unreadable attributes leave their values
// unknown. Returns nothing when the tree itself cannot be read.
std::optional<PowerReading> ReadSysfsPowerSupply(const std::string& root);

}  // namespace voltrace
