// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"

#include <cstdint>

namespace voltrace {

// What the status tick hands the recorder once a second.
class IRecorder {
public:
    virtual ~IRecorder() = default;
    // true when the profile data changed and the plot must be repainted
    virtual bool RecordTick(int charging, int onBattery, std::uint8_t percent) = 0;
    // the step for a tick without a usable reading
    virtual bool HoldTick() = 0;
};

// Records the charge and discharge curves of one store, one sample a minute.
class CSampleRecorder final : public IRecorder {
public:
    CSampleRecorder(CProfileStore& store, const IClock& clock);

    bool RecordTick(int charging, int onBattery, std::uint8_t percent) override;
    bool HoldTick() override;
    bool RecordCurve(int curve, int active, std::uint8_t value);

private:
    CProfileStore& m_store;
    const IClock& m_clock;
    bool m_firstCall = true;
    bool m_prevCharging = false;
    bool m_prevOnBattery = false;
};

}  // namespace voltrace
