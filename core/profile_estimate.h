// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/profile_store.h"

#include <cstdint>
#include <span>

namespace voltrace {

// Battery time learned from the recorded discharge profile.
//
// The discharge curve stores 100 minus the charge percentage, one sample a minute,
// rising with time; 100 is an empty battery. The figure is the time the curve took
// from the current value u = 100 - percent up to 100.
//
// Which samples count. Only measured samples (SAMPLE_OLDER, SAMPLE_CURRENT) with a
// finite value. They are taken in time order and joined into paths; two measured
// samples d minutes apart belong to one path when the later one rises by at most
// PROFILE_MAX_RISE_PER_MINUTE * d and falls by at most PROFILE_MAX_DROP. A path whose
// first value is already empty (PROFILE_EMPTY_LEVEL - 0.5 or more) is what a failed
// read leaves: HoldTick records an empty battery, and a run that jumps there is cut
// before the jump by the rise limit. Such paths are dropped, and the paths either side
// of them join again when they fit together, so a short failed read costs nothing.
//
// Where "now" lies. On the earliest path that reaches u (else on the latest path),
// at the first time it reaches u, linearly interpolated between samples: the current
// percentage places now on the curve as the recorder's activation does, so the write
// position is not needed (and a data file read by another process may be minutes old).
// The end is the first time after that at which the path reaches 100. A whole-percent
// recording is a staircase, and the figure runs from where the plateau of u begins to
// where the plateau of 100 begins; both begin half a point before the charge reaches
// them, so the figure is the time from the middle of the current percent to a truly
// empty battery.
//
// Extrapolation. When the path ends before it reaches 100 (a discharge longer than the
// curve's four hours, or a recording that stopped), the figure continues from the
// path's last plateau along the slope of the PROFILE_SLOPE_MINUTES before it, and is
// marked extrapolated. When that plateau has lasted longer than one point takes on
// that line, the line starts at the last sample instead, with the slope of the hour
// before it. The same holds when the path never reaches u at all (the first
// discharge, lower than any before), and, backwards along its first hour, when u lies
// before the path's first sample.
//
// Confidence rule. The figure is unknown unless the path holds at least
// PROFILE_MIN_MINUTES measured samples (minutes) whose values lie from
// PROFILE_AROUND_POINTS below u upward (that is, from ten points above the current
// charge down to empty), and those samples span at least PROFILE_MIN_SPAN points. It is
// also unknown when the slope it needs is below PROFILE_MIN_SLOPE points a minute, and
// when the figure exceeds PROFILE_MAX_SECONDS.
inline constexpr double PROFILE_EMPTY_LEVEL = 100.0;
inline constexpr double PROFILE_MAX_RISE_PER_MINUTE = 5.0;
inline constexpr double PROFILE_MAX_DROP = 5.0;
inline constexpr int PROFILE_SLOPE_MINUTES = 60;
inline constexpr int PROFILE_MIN_MINUTES = 20;
inline constexpr double PROFILE_MIN_SPAN = 5.0;
inline constexpr double PROFILE_AROUND_POINTS = 10.0;
inline constexpr double PROFILE_MIN_SLOPE = 0.01;
inline constexpr std::int32_t PROFILE_MAX_SECONDS = 48 * 3600;

struct ProfileEstimate {
    std::int32_t seconds = LIFE_TIME_UNKNOWN;  // from the percentage to empty; -1 unknown
    bool extrapolated = false;                 // part of the figure lies beyond the measured path
    int supportMinutes = 0;                    // measured minutes the confidence rule counted
    double supportSpan = 0.0;                  // points those minutes span
    double extrapolatedMinutes = 0.0;          // how much of the figure is extrapolated
    // The same distance at the average pace of the path up to now (up to its end when now
    // lies beyond it), and the minutes that pace was measured over; -1 and 0 when the path
    // shows no pace. Given also when the figure itself is unknown.
    std::int32_t paceSeconds = LIFE_TIME_UNKNOWN;
    double paceMinutes = 0.0;

    bool Known() const { return seconds >= 0; }
};

// The estimate from one curve's values and states (the discharge curve's, in the
// store's layout) and the current charge percentage, 0..100; any other percentage,
// NaN included, gives unknown. Pure: reads nothing else. Values and states are taken
// index by index up to the shorter of the two.
ProfileEstimate EstimateFromProfile(std::span<const double> values, std::span<const std::int32_t> states,
                                    double percent);

// The same on the store's discharge curve.
ProfileEstimate EstimateFromProfile(const CProfileStore& store, double percent);

}  // namespace voltrace
