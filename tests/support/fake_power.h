// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace voltrace {

// A log that several fakes write into, so that the order of calls across them shows.
using CallLog = std::vector<std::string>;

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

// A power source that plays a script: each read takes the next reading, nullopt being a
// failed read. Once the script is used up every read gives `steady`, or fails while that
// is nullopt.
class ScriptedPowerSource final : public IPowerSource {
public:
    ScriptedPowerSource() = default;
    explicit ScriptedPowerSource(const PowerStatusRecord& steadyReading) : steady(steadyReading) {}

    bool ReadPowerStatus(PowerStatusRecord& status) override
    {
        ++reads;
        if (log != nullptr) {
            log->push_back("read");
        }
        std::optional<PowerStatusRecord> next = steady;
        if (!script.empty()) {
            next = script.front();
            script.pop_front();
        }
        if (!next) {
            return false;
        }
        status = *next;
        return true;
    }

    std::deque<std::optional<PowerStatusRecord>> script;
    std::optional<PowerStatusRecord> steady;
    int reads = 0;
    CallLog* log = nullptr;  // "read" for every read, when set
};

// Counts the keep-awake requests.
class RecordingKeepAwake final : public IKeepAwake {
public:
    void RequestKeepAwake() override
    {
        ++requests;
        if (log != nullptr) {
            log->push_back("keepawake");
        }
    }

    int requests = 0;
    CallLog* log = nullptr;  // "keepawake" for every request, when set
};

}  // namespace voltrace
