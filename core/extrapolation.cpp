// SPDX-License-Identifier: MIT
#include "core/extrapolation.h"

#include "core/clock_arithmetic.h"
#include "core/curve.h"
#include "core/safe_convert.h"

#include <algorithm>
#include <cmath>

namespace voltrace {

namespace {

constexpr int WINDOW_LENGTH = 8;
constexpr double SLOPE_FACTOR = 0.125;
constexpr int FORWARD_START = 8;
constexpr int BACKWARD_START = SAMPLES_PER_CURVE - WINDOW_LENGTH;  // 232
constexpr double ALIGNMENT_THRESHOLD = -0.01;
constexpr int LARGEST_SHIFT = 32;

bool AllMeasured(const std::int32_t* states, int first, int last)
{
    for (int j = first; j <= last; ++j) {
        if (!IsMeasured(states[j])) {
            return false;
        }
    }
    return true;
}

// (later - earlier) * SLOPE_FACTOR. Where the difference of two finite values is too
// large for a double, both are scaled first, so that the slope stays finite.
double SlopeBetween(double later, double earlier)
{
    const double difference = later - earlier;
    if (std::isfinite(difference)) {
        return difference * SLOPE_FACTOR;
    }
    return later * SLOPE_FACTOR - earlier * SLOPE_FACTOR;
}

// An empty sample that a line reaches becomes projected; a projected one takes the line.
void Project(double* values, std::int32_t* states, int i, double line)
{
    if (states[i] == SAMPLE_EMPTY) {
        states[i] = SAMPLE_PROJECTED;
    }
    if (states[i] == SAMPLE_PROJECTED) {
        values[i] = line;
    }
}

}  // namespace

void ExtrapolateForward(CProfileStore& store, int curve)
{
    const CProfileStore::CurveWriter writer = store.WriteCurve(curve);
    double* v = writer.Values();
    std::int32_t* states = writer.States();
    bool found = false;
    int anchor = 0;
    double slope = 0.0;
    for (int i = FORWARD_START; i < SAMPLES_PER_CURVE; ++i) {
        if (found && states[i - 1] == SAMPLE_PROJECTED && IsMeasured(states[i])) {
            ShiftCurveFrom(store, curve, i, PointOnLine(v[anchor], i - anchor, slope) - v[i]);
        }
        if (AllMeasured(states, i - (WINDOW_LENGTH - 1), i)) {
            found = true;
            anchor = i;
            // The slope is taken against the value nine samples back. The window at 8
            // (samples 1..8) has no sample nine back; it uses sample 0, the nearest one
            // before it, so that a run measured from sample 1 still gets its line.
            const int back = i >= 9 ? i - 9 : 0;
            slope = SlopeBetween(v[i], v[back]);
        }
        if (found) {
            Project(v, states, i, PointOnLine(v[anchor], i - anchor, slope));
        }
    }
}

void ExtrapolateBackward(CProfileStore& store, int curve)
{
    const CProfileStore::CurveWriter writer = store.WriteCurve(curve);
    double* v = writer.Values();
    std::int32_t* states = writer.States();
    bool found = false;
    int anchor = 0;
    double slope = 0.0;
    for (int i = BACKWARD_START; i >= 0; --i) {
        if (found && states[i + 1] == SAMPLE_PROJECTED && IsMeasured(states[i])) {
            ShiftCurveFrom(store, curve, i + 1, v[i] - PointOnLine(v[anchor], anchor - i, slope));
        }
        if (AllMeasured(states, i, i + WINDOW_LENGTH - 1)) {
            found = true;
            anchor = i;
            slope = SlopeBetween(v[i], v[i + WINDOW_LENGTH - 1]);
        }
        if (found) {
            Project(v, states, i, PointOnLine(v[anchor], anchor - i, slope));
        }
    }
    ProjectDown(store, curve, found, slope);
}

void ProjectDown(CProfileStore& store, int curve, bool found, double slope)
{
    // Written so that a NaN slope fails the test too.
    if (!found || !(slope <= ALIGNMENT_THRESHOLD)) {
        return;
    }
    const CProfileStore::CurveWriter writer = store.WriteCurve(curve);
    double* v = writer.Values();
    std::int32_t* states = writer.States();
    // Truncation toward zero: the nearest integer for positive quotients only.
    const int count = TruncateToIntInRange(v[0] / slope + 0.5, -LARGEST_SHIFT, LARGEST_SHIFT);

    std::int32_t& writePos = writer.WritePos();
    if (count > 0) {
        // The line reaches 0 only about count samples in: move the data toward sample 0.
        for (int k = 0; k <= SAMPLES_PER_CURVE - 1 - count; ++k) {
            states[k] = states[k + count];
            v[k] = v[k + count];
        }
        std::fill(states + SAMPLES_PER_CURVE - count, states + SAMPLES_PER_CURVE, SAMPLE_EMPTY);
        writer.StartTime() = ClockAdd(writer.StartTime(), std::int64_t{count} * SECONDS_PER_SAMPLE);
        writePos = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{writePos} - count, 0));
    } else if (count < 0) {
        // The line is still above 0 at sample 0: move the data away from it.
        const int n = -count;
        for (int k = SAMPLES_PER_CURVE - 1; k >= n; --k) {
            states[k] = states[k - n];
            v[k] = v[k - n];
        }
        std::fill(states, states + n, SAMPLE_EMPTY);
        writer.StartTime() = ClockSubtract(writer.StartTime(), std::int64_t{n} * SECONDS_PER_SAMPLE);
        writePos = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{writePos} + n, SAMPLES_PER_CURVE - 1));
    }
}

}  // namespace voltrace
