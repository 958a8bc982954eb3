// SPDX-License-Identifier: MIT
// Compiles, or fails to, at build time: every core header after <windows.h>.
#include "core_headers_after_windows.h"

#include <type_traits>

namespace voltrace {

namespace {

// Both records in one scope, and the core's constants beside the SDK's macros of the same
// meaning: the values agree, since the platform layer copies one record into the other.
static_assert(POWER_LINE_OFFLINE == AC_LINE_OFFLINE);
static_assert(POWER_LINE_ONLINE == AC_LINE_ONLINE);
static_assert(POWER_LINE_UNKNOWN == AC_LINE_UNKNOWN);
static_assert(BATTERY_BIT_HIGH == BATTERY_FLAG_HIGH);
static_assert(BATTERY_BIT_LOW == BATTERY_FLAG_LOW);
static_assert(BATTERY_BIT_CRITICAL == BATTERY_FLAG_CRITICAL);
static_assert(BATTERY_BIT_CHARGING == BATTERY_FLAG_CHARGING);
static_assert(BATTERY_BIT_NO_BATTERY == BATTERY_FLAG_NO_BATTERY);
static_assert(BATTERY_FLAGS_UNKNOWN == BATTERY_FLAG_UNKNOWN);
static_assert(PERCENT_UNKNOWN == BATTERY_PERCENTAGE_UNKNOWN);
static_assert(static_cast<DWORD>(LIFE_TIME_UNKNOWN) == BATTERY_LIFE_UNKNOWN);

static_assert(sizeof(PowerStatusRecord::ACLineStatus) == sizeof(SYSTEM_POWER_STATUS::ACLineStatus));
static_assert(sizeof(PowerStatusRecord::BatteryFlag) == sizeof(SYSTEM_POWER_STATUS::BatteryFlag));
static_assert(sizeof(PowerStatusRecord::BatteryLifePercent) ==
              sizeof(SYSTEM_POWER_STATUS::BatteryLifePercent));
static_assert(sizeof(PowerStatusRecord::BatteryLifeTime) == sizeof(SYSTEM_POWER_STATUS::BatteryLifeTime));
static_assert(sizeof(PowerStatusRecord::BatteryFullLifeTime) ==
              sizeof(SYSTEM_POWER_STATUS::BatteryFullLifeTime));
static_assert(std::is_signed_v<decltype(PowerStatusRecord::BatteryLifeTime)>);

}  // namespace

}  // namespace voltrace
