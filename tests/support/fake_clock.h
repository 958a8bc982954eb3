// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"

#include <cstdint>

namespace voltrace {

// A clock that tests set and move by hand. Counts its readings, since the recorder's
// activation reads it twice.
class FakeClock final : public IClock {
public:
    explicit FakeClock(std::int64_t now = 1'700'000'000) : m_now(now) {}
    std::int64_t Now() const override
    {
        ++m_reads;
        const std::int64_t now = m_now;
        m_now += m_stepPerRead;
        return now;
    }
    void Set(std::int64_t now) { m_now = now; }
    void Advance(std::int64_t seconds) { m_now += seconds; }
    // Makes every reading move the clock on afterwards (to let a second pass between reads).
    void SetStepPerRead(std::int64_t seconds) { m_stepPerRead = seconds; }
    int Reads() const { return m_reads; }

private:
    mutable std::int64_t m_now;
    mutable int m_reads = 0;
    std::int64_t m_stepPerRead = 0;
};

}  // namespace voltrace
