// SPDX-License-Identifier: MIT
#include "linux/platform/power_mapping.h"

#include <algorithm>
#include <cmath>

namespace voltrace {

namespace {

// Above this a percentage is a fault of the source rather than an overshoot.
constexpr double MAX_OVERSHOOT_PERCENT = 110.0;

// Watt-hours over watts give hours, hence the 3600: 30 Wh at 10 W is 10800 s. The caller must pass
// a positive rate. The upper limit of 172800 s also keeps the result within 32 bits: 50 Wh at 1 W
// would be 180000 s and becomes unknown.
std::int32_t SecondsOrUnknown(const std::optional<double>& energyWh, double rateW)
{
    if (!energyWh || !std::isfinite(*energyWh) || *energyWh < 0.0) {
        return LIFE_TIME_UNKNOWN;
    }
    const double seconds = *energyWh / rateW * 3600.0;
    if (!std::isfinite(seconds) || seconds > MAX_BELIEVABLE_LIFE_SECONDS) {
        return LIFE_TIME_UNKNOWN;
    }
    return static_cast<std::int32_t>(std::lround(seconds));
}

// The bounds are strict, so 33 to 66 sets no bit, and 4 sets both the low and the critical bit.
std::uint8_t LevelFlags(std::uint8_t percent)
{
    std::uint8_t flags = 0;
    if (percent > 66) {
        flags |= BATTERY_BIT_HIGH;
    }
    if (percent < 33) {
        flags |= BATTERY_BIT_LOW;
    }
    if (percent < 5) {
        flags |= BATTERY_BIT_CRITICAL;
    }
    return flags;
}

}  // namespace

double RateAverageWeight(std::int64_t dt)
{
    // After 1 s the weight is about 0.0055, after 180 s about 0.63, and for no elapsed time 0.
    return 1.0 - std::exp(-static_cast<double>(dt) / RATE_AVERAGE_SECONDS);
}

bool IsDischarging(const PowerReading& reading)
{
    if (reading.battery == BatteryPresence::Absent) {
        return false;
    }
    switch (reading.state) {
    case ChargeState::Discharging: return true;
    case ChargeState::Unknown:
    // These states don't settle the question, so the line decides: running without mains means the
    // batteries feed the machine.
    case ChargeState::Empty: return reading.line == LineState::Offline;
    default: return false;
    }
}

std::optional<std::uint8_t> WholePercent(std::optional<double> percent)
{
    if (!percent || !std::isfinite(*percent) || *percent < 0.0 || *percent > MAX_OVERSHOOT_PERCENT) {
        return std::nullopt;
    }
    // 104.6 rounds to 105 and is shown as 100, while 110.5 was already refused above.
    const long rounded = std::lround(*percent);
    return static_cast<std::uint8_t>(rounded > 100 ? 100 : rounded);
}

PowerStatusRecord MapPowerStatus(const PowerReading& reading, const BatteryTimes& times)
{
    PowerStatusRecord status;
    switch (reading.line) {
    case LineState::Offline: status.ACLineStatus = POWER_LINE_OFFLINE; break;
    case LineState::Online: status.ACLineStatus = POWER_LINE_ONLINE; break;
    case LineState::Unknown: status.ACLineStatus = POWER_LINE_UNKNOWN; break;
    }

    if (reading.battery == BatteryPresence::Absent) {
        status.BatteryFlag = BATTERY_BIT_NO_BATTERY;
        return status;
    }
    const std::optional<std::uint8_t> percent = WholePercent(reading.percent);
    if (!percent) {
        // Without a level none of the level bits can be said, so the flag is unknown.
        return status;
    }
    status.BatteryLifePercent = *percent;
    status.BatteryFlag = LevelFlags(*percent);
    if (reading.state == ChargeState::Charging) {
        status.BatteryFlag |= BATTERY_BIT_CHARGING;
    }
    // The time to full has no field here; while charging both life times keep the record's
    // defaults.
    if (IsDischarging(reading)) {
        status.BatteryLifeTime = times.lifeTime;
        status.BatteryFullLifeTime = times.fullLifeTime;
    }
    return status;
}

void CBatteryTimeEstimator::StartSettling(std::int64_t now)
{
    m_settleStart = now;
    m_averageRateW.reset();
}

std::optional<std::int64_t> CBatteryTimeEstimator::SecondsUntilSettled() const
{
    if (!m_settleStart || !m_lastDischarging) {
        return std::nullopt;
    }
    // Settling that began at 100 leaves 20 s at 110 and nothing at 130, the same moment from which
    // Update gives times again.
    const std::int64_t left = SETTLE_SECONDS - (m_clock.Now() - *m_settleStart);
    return left > 0 ? std::optional<std::int64_t>(left) : std::nullopt;
}

BatteryTimes CBatteryTimeEstimator::Update(const PowerReading& reading, bool gapsMeanSleep)
{
    const std::int64_t now = m_clock.Now();
    const bool discharging = IsDischarging(reading);
    const bool charging = !discharging && reading.state == ChargeState::Charging;

    // Must run before the last values are overwritten below. A first read without a resume has
    // nothing to compare with and starts no settling.
    if (m_lastRead) {
        const std::int64_t gap = now - *m_lastRead;
        if (m_resumed || gap < 0 || (gapsMeanSleep && gap > MAX_READ_GAP_SECONDS) ||
            reading.line != m_lastLine || discharging != m_lastDischarging || charging != m_lastCharging) {
            StartSettling(now);
        }
    } else if (m_resumed) {
        StartSettling(now);
    }
    m_resumed = false;
    m_lastRead = now;
    m_lastLine = reading.line;
    m_lastDischarging = discharging;
    m_lastCharging = charging;

    if (!discharging && !charging) {
        m_averageRateW.reset();
        return {};
    }
    // Returns before the average is touched, so rates read while settling never enter it.
    if (m_settleStart && now - *m_settleStart < SETTLE_SECONDS) {
        return {};
    }

    if (reading.rateW && std::isfinite(*reading.rateW) && *reading.rateW > 0.0) {
        if (!m_averageRateW) {
            // The first usable rate is taken whole. Later ones only pull: at an average of 10 W, a
            // 20 W reading 1 s later gives about 10.055 W.
            m_averageRateW = *reading.rateW;
        } else {
            *m_averageRateW += RateAverageWeight(now - m_averageTime) * (*reading.rateW - *m_averageRateW);
        }
        // Moves on only with a usable rate, so the next one is weighted by the whole time since
        // the last that counted.
        m_averageTime = now;
    }
    if (!m_averageRateW || *m_averageRateW < MIN_BELIEVABLE_RATE_W) {
        return {};
    }
    // A full charge of nothing is a battery that does not know its capacity.
    const bool knowsCapacity = reading.energyFullWh && *reading.energyFullWh > 0.0;
    const std::optional<double> fullWh = knowsCapacity ? reading.energyFullWh : std::nullopt;
    if (charging) {
        BatteryTimes times;
        if (fullWh && reading.energyWh) {
            // A charge slightly above the full capacity counts as 0 s left instead of a negative
            // energy, which would be unknown. With 45 of 50 Wh at 20 W the result is 900 s.
            times.toFullTime = SecondsOrUnknown(std::max(0.0, *fullWh - *reading.energyWh), *m_averageRateW);
        }
        return times;
    }
    // Both times use the same average: 30 Wh left of 50 Wh at 10 W gives 10800 s and 18000 s.
    return {SecondsOrUnknown(reading.energyWh, *m_averageRateW), SecondsOrUnknown(fullWh, *m_averageRateW)};
}

}  // namespace voltrace
