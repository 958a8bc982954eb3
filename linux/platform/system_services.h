// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <memory>

namespace voltrace {

// The machine's power status: UPower on the system bus while it is there, the
// kernel's power_supply tree otherwise. Reads come from cached values and never block.
std::unique_ptr<IPowerSource> CreateSystemPowerSource();

}  // namespace voltrace
