// SPDX-License-Identifier: MIT
#pragma once

// The machine's services as the window tests hand them to the main window.

#include "linux/shell/monitor_dlg.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace voltrace {

class ScriptedPowerSource final : public IPowerSource {
public:
    // Each read takes the next reading; nullopt (or an empty script) is a failed read.
    std::deque<std::optional<PowerStatusRecord>> script;

    bool ReadPowerStatus(PowerStatusRecord& status) override
    {
        if (script.empty()) {
            return false;
        }
        const std::optional<PowerStatusRecord> next = script.front();
        script.pop_front();
        if (!next) {
            return false;
        }
        status = *next;
        return true;
    }
};

class CountingKeepAwake final : public IKeepAwake {
public:
    int requests = 0;
    void RequestKeepAwake() override { ++requests; }
};

class RecordingTrayShell final : public ITrayShell {
public:
    struct Request {
        TrayRequest request;
        NotifyIconData data;
    };
    std::vector<Request> requests;

    bool NotifyIcon(TrayRequest request, const NotifyIconData& data) override
    {
        requests.push_back({request, data});
        return true;
    }
};

inline PowerStatusRecord Reading(std::uint8_t acLine, std::uint8_t flag, std::uint8_t percent,
                                 std::int32_t life = -1, std::int32_t fullLife = -1)
{
    PowerStatusRecord status;
    status.ACLineStatus = acLine;
    status.BatteryFlag = flag;
    status.BatteryLifePercent = percent;
    status.BatteryLifeTime = life;
    status.BatteryFullLifeTime = fullLife;
    return status;
}

}  // namespace voltrace
