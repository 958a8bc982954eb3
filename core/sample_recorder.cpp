// SPDX-License-Identifier: MIT
#include "core/sample_recorder.h"

#include "core/clock_arithmetic.h"
#include "core/curve.h"
#include "core/extrapolation.h"

#include <cmath>

namespace voltrace {

namespace {

bool IsSearchable(std::int32_t state)
{
    return state == SAMPLE_PROJECTED || state == SAMPLE_OLDER || state == SAMPLE_CURRENT;
}

// A write onto one of these first pulls the rest of the stored curve onto the new value.
bool IsPulledOnWrite(std::int32_t state)
{
    return state == SAMPLE_OLDER || state == SAMPLE_PROJECTED;
}

// The point `step` of `steps` on the way from `from` to `to` (0 < step <= steps). It lies
// between the two, so a finite `from` gives a finite point: a product that overflows on
// the way is taken again as a point on the line with the step's slope.
double Interpolate(double from, double to, int step, std::int64_t steps)
{
    const double plain = from + (to - from) * step / static_cast<double>(steps);
    if (std::isfinite(plain) || !std::isfinite(from)) {
        return plain;
    }
    return PointOnLine(from, step, (to - from) / static_cast<double>(steps));
}

}  // namespace

CSampleRecorder::CSampleRecorder(CProfileStore& store, const IClock& clock) : m_store(store), m_clock(clock)
{
}

bool CSampleRecorder::RecordTick(int charging, int onBattery, std::uint8_t percent)
{
    if (m_firstCall) {
        m_firstCall = false;
        m_prevCharging = charging == 1;
        m_prevOnBattery = onBattery == 1;
    }
    // A condition missing for a single tick keeps its curve active.
    const int chargeActive = (charging != 0 || m_prevCharging) ? 1 : 0;
    const int dischargeActive = (onBattery != 0 || m_prevOnBattery) ? 1 : 0;
    const bool changedCharge = RecordCurve(CURVE_CHARGE, chargeActive, percent);
    const bool changedDischarge =
        RecordCurve(CURVE_DISCHARGE, dischargeActive, static_cast<std::uint8_t>(100 - percent));
    m_prevCharging = charging == 1;
    m_prevOnBattery = onBattery == 1;
    return changedCharge || changedDischarge;
}

bool CSampleRecorder::HoldTick()
{
    // Active curves stay active; a minute that begins now is recorded as an empty battery.
    return RecordTick(m_store.Active(CURVE_CHARGE), m_store.Active(CURVE_DISCHARGE), 0);
}

bool CSampleRecorder::RecordCurve(int curve, int active, std::uint8_t value)
{
    CProfileStore& s = m_store;
    const CProfileStore::CurveWriter writer = s.WriteCurve(curve);
    double* values = writer.Values();
    std::int32_t* states = writer.States();
    const std::int64_t now = m_clock.Now();
    bool changed = false;

    if (active != 0 && writer.Active() == 0) {
        // A new recording period: place "now" on the stored curve at the first sample
        // that has already reached the current value.
        writer.StartTime() = ToStartTime(m_clock.Now());
        writer.WritePos() = 0;
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            if (IsSearchable(states[i]) && value <= values[i]) {
                writer.StartTime() = ClockSubtract(writer.StartTime(), std::int64_t{i} * SECONDS_PER_SAMPLE);
                writer.WritePos() = i;
                break;
            }
        }
        changed = true;
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            if (states[i] == SAMPLE_CURRENT) {
                states[i] = SAMPLE_OLDER;
            }
        }
    }
    writer.Active() = active != 0 ? 1 : 0;

    if (writer.Active() != 0) {
        const std::int32_t elapsed = ClockDifference(now, writer.StartTime());
        const std::int32_t minute = elapsed / SECONDS_PER_SAMPLE;
        std::int32_t& writePos = writer.WritePos();
        // While active the write position lies in 0..240 (activation and alignment keep
        // it there); anything else writes nothing rather than reach outside the curve.
        const bool writePosValid = writePos >= 0 && writePos <= SAMPLES_PER_CURVE;
        double last = 0.0;
        std::int64_t gap = 0;
        if (writePosValid && writePos > 0) {
            last = values[writePos - 1];
            gap = std::int64_t{minute} - writePos;
        }
        if (writePosValid && writePos <= minute) {
            int k = 0;
            do {
                const int p = writePos;
                if (p >= SAMPLES_PER_CURVE) {
                    break;
                }
                ++k;
                if (IsPulledOnWrite(states[p])) {
                    ShiftCurveFrom(s, curve, p, value - values[p]);
                }
                // Skipped minutes lie on the line from the last sample to the current value.
                values[p] = gap == 0 ? value : Interpolate(last, value, k, gap + 1);
                states[p] = SAMPLE_CURRENT;
                writePos = p + 1;
                changed = true;
            } while (writePos <= minute);
        }
    }

    if (changed) {
        ExtrapolateForward(s, curve);
        ExtrapolateBackward(s, curve);
    }
    return changed;
}

}  // namespace voltrace
