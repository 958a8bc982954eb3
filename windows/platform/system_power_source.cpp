// SPDX-License-Identifier: MIT
#include "windows/platform/system_power_source.h"

namespace voltrace {

PowerStatusRecord ToPowerStatusRecord(const SYSTEM_POWER_STATUS& system)
{
    PowerStatusRecord status;
    status.ACLineStatus = system.ACLineStatus;
    status.BatteryFlag = system.BatteryFlag;
    status.BatteryLifePercent = system.BatteryLifePercent;
    // The system's DWORDs are taken as signed: all bits set is the unknown -1.
    status.BatteryLifeTime = static_cast<std::int32_t>(system.BatteryLifeTime);
    status.BatteryFullLifeTime = static_cast<std::int32_t>(system.BatteryFullLifeTime);
    return status;
}

bool CSystemPowerSource::ReadPowerStatus(PowerStatusRecord& status)
{
    SYSTEM_POWER_STATUS system{};
    if (m_read == nullptr || !m_read(&system)) {
        return false;
    }
    status = ToPowerStatusRecord(system);
    return true;
}

}  // namespace voltrace
