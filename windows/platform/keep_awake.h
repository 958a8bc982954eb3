// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <windows.h>

namespace voltrace {

// Each request resets the system's idle timer once (SetThreadExecutionState with
// ES_SYSTEM_REQUIRED and without ES_CONTINUOUS), so the machine stays up while
// requests keep coming and may sleep again as soon as they stop. The display may
// still turn off.
class CKeepAwake final : public IKeepAwake {
public:
    using SetStateFunction = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);

    // setState is the system call; tests pass a recording one.
    explicit CKeepAwake(SetStateFunction setState = ::SetThreadExecutionState) : m_setState(setState) {}

    void RequestKeepAwake() override;

private:
    SetStateFunction m_setState;
};

}  // namespace voltrace
