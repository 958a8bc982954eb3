#pragma once

#include "clock.h"

// A wall clock the test moves by hand.
class FakeClock final : public IClock {
public:
    explicit FakeClock(std::int64_t start = 1'700'000'000) : m_now(start) {}
    std::int64_t Now() const override { return m_now; }
    void Advance(std::int64_t seconds) { m_now += seconds; }

private:
    std::int64_t m_now;
};
