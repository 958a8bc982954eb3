// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <cstdint>

namespace voltrace {

// A power status record with its five fields given in the record's order.
inline PowerStatusRecord MakePowerStatus(std::uint8_t line, std::uint8_t flag, std::uint8_t percent,
                                         std::int32_t life = LIFE_TIME_UNKNOWN,
                                         std::int32_t fullLife = LIFE_TIME_UNKNOWN)
{
    PowerStatusRecord status;
    status.ACLineStatus = line;
    status.BatteryFlag = flag;
    status.BatteryLifePercent = percent;
    status.BatteryLifeTime = life;
    status.BatteryFullLifeTime = fullLife;
    return status;
}

}  // namespace voltrace
