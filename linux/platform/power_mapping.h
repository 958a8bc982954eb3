// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"
#include "linux/platform/power_reading.h"
#include "core/power_status.h"

#include <cstdint>
#include <optional>

namespace voltrace {

// Battery life in seconds; -1 where it cannot be said.
struct BatteryTimes {
    std::int32_t lifeTime = LIFE_TIME_UNKNOWN;
    std::int32_t fullLifeTime = LIFE_TIME_UNKNOWN;
    std::int32_t toFullTime = LIFE_TIME_UNKNOWN;  // while charging: the energy missing over the charge rate
};

// Limits beyond which an estimate is not believed.
inline constexpr double MIN_BELIEVABLE_RATE_W = 0.1;
inline constexpr std::int32_t MAX_BELIEVABLE_LIFE_SECONDS = 48 * 3600;
// Times stay unknown this long after the line status changes or the machine resumes.
inline constexpr std::int64_t SETTLE_SECONDS = 30;
// Time constant of the discharge-rate average.
inline constexpr double RATE_AVERAGE_SECONDS = 180.0;
// Reads come once a second; a longer gap between two of them means the machine slept
// (or the wall clock was set), so the rate seen before it no longer applies.
inline constexpr std::int64_t MAX_READ_GAP_SECONDS = 10;

// How far a reading dt seconds after the last one moves the rate average towards its
// own rate: 1 - exp(-dt / RATE_AVERAGE_SECONDS).
double RateAverageWeight(std::int64_t dt);

// Whether the batteries are feeding the machine, so that remaining times make sense.
bool IsDischarging(const PowerReading& reading);

// The whole percentage the status shows, or none when the reading's value cannot be
// believed. Fuel gauges overshoot a full charge a little; that much is taken as 100.
std::optional<std::uint8_t> WholePercent(std::optional<double> percent);

// Fills the five status fields from one reading and the estimated times.
PowerStatusRecord MapPowerStatus(const PowerReading& reading, const BatteryTimes& times);

// Turns a stream of readings into believable battery times: to empty while
// discharging, to full while charging.
//
// The instantaneous rate a battery reports swings with every load change, so the
// times come from an exponential average of the discharge rate: each reading moves
// the average towards its own rate by 1 - exp(-dt / RATE_AVERAGE_SECONDS), where dt
// is the time since the previous sample, so a reading counts less the older it is
// and irregular read intervals weigh correctly. Readings without a usable rate leave
// the average as it is. While charging the same average of the charge rate gives the
// time to full.
//
// After the line status changes, the batteries start or stop discharging or charging, or the
// machine resumes (a PrepareForSleep(false) from logind, or a gap of more than
// MAX_READ_GAP_SECONDS between reads, or the wall clock stepping back), the average
// is dropped and the times stay unknown for SETTLE_SECONDS while the hardware's own
// figures settle; only readings after that feed the new average.
class CBatteryTimeEstimator {
public:
    explicit CBatteryTimeEstimator(const IClock& clock) : m_clock(clock) {}

    // gapsMeanSleep: reads come at a steady tick, so a long gap between two of them means
    // the machine slept. Reads made only when the source tells of a change pass false:
    // their gaps say nothing, and a wake is known from NoteResume alone.
    BatteryTimes Update(const PowerReading& reading, bool gapsMeanSleep = true);
    void NoteResume() { m_resumed = true; }
    // While the times settle after a discharge began: the seconds until a read gives
    // them again; nothing otherwise.
    std::optional<std::int64_t> SecondsUntilSettled() const;

private:
    void StartSettling(std::int64_t now);

    const IClock& m_clock;
    bool m_resumed = false;
    std::optional<std::int64_t> m_lastRead;
    LineState m_lastLine = LineState::Unknown;
    bool m_lastDischarging = false;
    bool m_lastCharging = false;
    std::optional<std::int64_t> m_settleStart;
    std::optional<double> m_averageRateW;
    std::int64_t m_averageTime = 0;
};

}  // namespace voltrace
