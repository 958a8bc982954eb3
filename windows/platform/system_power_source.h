// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <windows.h>

namespace voltrace {

// The system's record copied into the core's, field by field; the two records share
// the meanings, widths and unknown values of their five fields.
PowerStatusRecord ToPowerStatusRecord(const SYSTEM_POWER_STATUS& system);

// The power status as Windows reports it: GetSystemPowerStatus, which answers at once.
class CSystemPowerSource final : public IPowerSource {
public:
    using ReadFunction = BOOL(WINAPI*)(LPSYSTEM_POWER_STATUS);

    // read is the system call; tests pass a scripted one.
    explicit CSystemPowerSource(ReadFunction read = ::GetSystemPowerStatus) : m_read(read) {}

    bool ReadPowerStatus(PowerStatusRecord& status) override;

private:
    ReadFunction m_read;
};

}  // namespace voltrace
