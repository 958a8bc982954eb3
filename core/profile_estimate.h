// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/profile_store.h"

#include <cstdint>
#include <optional>
#include <span>

namespace voltrace {

// Battery times learned from a recorded profile: the time to empty from the discharge
// curve, the time to full from the charge curve.
//
// Both curves rise with time to 100: the discharge curve stores 100 minus the charge
// percentage (100 is an empty battery), the charge curve the percentage (100 is full).
// The figure is the time the curve took from the current value u up to 100, scaled to
// the pace of the present discharge or charge.
//
// Which samples count. Only measured samples (SAMPLE_OLDER, SAMPLE_CURRENT) with a
// finite value. They are taken in time order and joined into paths; two measured
// samples d minutes apart belong to one path when the later one rises by at most
// PROFILE_MAX_RISE_PER_MINUTE * d and falls by at most PROFILE_MAX_DROP. A failed read
// leaves held samples at an empty battery (HoldTick): 100 on the discharge curve, 0 on
// the charge curve, cut from the run before them by the rise or fall limit. Each path's
// leading samples within PROFILE_HELD_MARGIN of that level are dropped, and the paths
// either side join again when they fit together, so a short failed read costs nothing.
//
// Where "now" lies. On the earliest path that reaches u (else on the latest path), at
// the first time it reaches u, linearly interpolated between samples: the current
// percentage places now on the curve as the recorder's activation does. The learned
// stretch runs from there to the first time the path reaches 100. A whole-percent
// recording is a staircase; times are taken where each plateau begins.
//
// Today's pace. The recorder pulls the stored remainder of the curve onto each new
// measurement, so the samples of the present recording (SAMPLE_CURRENT, up to now) are
// followed on the same path by the learned remainder. The pace of the present recording
// over its last PROFILE_SCALE_MINUTES is compared with the pace of the learned remainder
// over the PROFILE_SCALE_AHEAD_MINUTES ahead of now (the stretch the present recording
// has already covered no longer holds the older samples, so the nearest stretch that
// does stands in for it). Their ratio scales the learned stretch: a recording that runs
// 1.5 times as fast as the learned curve gives a figure 1.5 times shorter. The ratio's
// logarithm is taken less PROFILE_SCALE_DEAD_ZONE either way (within it, two stretches
// of a varying load differ by chance as much as two loads do), weighed by
// m / (m + PROFILE_SCALE_HALF_MINUTES), m being the minutes today's pace was measured
// over, and limited to PROFILE_SCALE_RATE * m either way (it may move that fast with the
// minutes behind it) and to PROFILE_SCALE_LIMIT. Without PROFILE_SCALE_MIN_MINUTES on
// either side the scale is 1.
//
// Past the path. Where the path ends before 100, another path that reached further (an
// earlier recording that went lower) carries the figure on, from where it reached the
// path's last value, scaled the same way. Beyond every path the figure continues at the
// pace of today's last PROFILE_TAIL_MINUTES (where today's recording shows at least
// PROFILE_SCALE_MIN_MINUTES), else along the last path's slope over its last
// PROFILE_SLOPE_MINUTES divided by the scale; before the path's first sample, along its
// first PROFILE_SLOPE_MINUTES. Those minutes are the figure's extrapolated share.
//
// Near empty. Many gauges' percent falls faster near empty than the energy does, and no
// recording shows it when the discharge outlasts the curve. Where the platform tells the
// energy left as a percentage of full beside the charge percentage, the time to empty
// beyond every path (and the pace figure, when now lies beyond the path's end) is taken
// in energy: multiplied by the energy left over the percent left (when that lies within
// PROFILE_MIN_ENERGY_FACTOR..PROFILE_MAX_ENERGY_FACTOR; a gauge whose percent is the energy's gives 1).
//
// Confidence rule. The figure is unknown unless the path holds at least
// PROFILE_MIN_MINUTES measured samples (minutes) whose values lie from
// PROFILE_AROUND_POINTS below u upward, and those samples span at least
// PROFILE_MIN_SPAN points. It is also unknown when the pace it needs is below
// PROFILE_MIN_SLOPE points a minute, and when the figure exceeds PROFILE_MAX_SECONDS.
inline constexpr double PROFILE_END_LEVEL = 100.0;
inline constexpr double PROFILE_HELD_MARGIN = 0.5;
inline constexpr double PROFILE_MAX_RISE_PER_MINUTE = 5.0;
inline constexpr double PROFILE_MAX_DROP = 5.0;
inline constexpr int PROFILE_SLOPE_MINUTES = 60;
inline constexpr int PROFILE_MIN_MINUTES = 20;
inline constexpr double PROFILE_MIN_SPAN = 5.0;
inline constexpr double PROFILE_AROUND_POINTS = 10.0;
inline constexpr double PROFILE_MIN_SLOPE = 0.01;
inline constexpr std::int32_t PROFILE_MAX_SECONDS = 48 * 3600;
inline constexpr double PROFILE_SCALE_MINUTES = 120.0;
inline constexpr double PROFILE_SCALE_AHEAD_MINUTES = 240.0;
inline constexpr double PROFILE_SCALE_MIN_MINUTES = 10.0;
inline constexpr double PROFILE_SCALE_DEAD_ZONE = 0.2;
inline constexpr double PROFILE_SCALE_HALF_MINUTES = 10.0;
inline constexpr double PROFILE_SCALE_RATE = 0.02;
inline constexpr double PROFILE_SCALE_LIMIT = 3.0;
inline constexpr double PROFILE_TAIL_MINUTES = 60.0;
inline constexpr double PROFILE_MIN_ENERGY_FACTOR = 0.25;
inline constexpr double PROFILE_MAX_ENERGY_FACTOR = 2.0;

// Which curve a figure comes from, and so which way the time runs.
enum class ProfileKind {
    ToEmpty,  // the discharge curve: time to empty
    ToFull,   // the charge curve: time to full
};

struct ProfileEstimate {
    std::int32_t seconds = LIFE_TIME_UNKNOWN;  // from the percentage to empty (or full); -1 unknown
    double extrapolatedShare = 0.0;            // 0..1: the part of the figure beyond every measured path
    bool extrapolated = false;                 // more than half the figure lies beyond every measured path
    double extrapolatedMinutes = 0.0;          // how much of the figure is extrapolated
    double scale = 1.0;                        // the factor today's pace put on the learned stretch
    double todayMinutes = 0.0;                 // the minutes today's pace was measured over
    int supportMinutes = 0;                    // measured minutes the confidence rule counted
    double supportSpan = 0.0;                  // points those minutes span
    // The same distance at the average pace of the path up to now (up to its end when now
    // lies beyond it), and the minutes that pace was measured over; -1 and 0 when the path
    // shows no pace. Given also when the figure itself is unknown.
    std::int32_t paceSeconds = LIFE_TIME_UNKNOWN;
    double paceMinutes = 0.0;

    bool Known() const { return seconds >= 0; }
};

// The estimate from one curve's values and states (in the store's layout) and the
// current charge percentage, 0..100; any other percentage, NaN included, gives unknown.
// Pure: reads nothing else. Values and states are taken index by index up to the
// shorter of the two.
// energyPercent: the energy left as a percentage of full, where the platform tells it.
ProfileEstimate EstimateFromProfile(std::span<const double> values, std::span<const std::int32_t> states,
                                    double percent, ProfileKind kind = ProfileKind::ToEmpty,
                                    std::optional<double> energyPercent = std::nullopt);

// The same on the store's discharge curve (ProfileKind::ToEmpty) or charge curve (ProfileKind::ToFull).
ProfileEstimate EstimateFromProfile(const CProfileStore& store, double percent,
                                    ProfileKind kind = ProfileKind::ToEmpty,
                                    std::optional<double> energyPercent = std::nullopt);

}  // namespace voltrace
