// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/profile_estimate.h"
#include "core/profile_store.h"

#include <cstdint>

namespace voltrace {

// The time to empty and the time to full as the modes without a window show them.
//
// Where the profile's figure is known (EstimateFromProfile, already scaled to today's
// pace), it is blended with the pace figure: the profile's figure follows how the
// battery went from here to the end before, the pace figure assumes the rest goes at the
// average pace of the curve up to now. A rate averaged over T minutes of a varying load
// errs roughly as 1/sqrt(T), so each figure is weighed by the minutes it was measured
// over (the pace's minutes behind, the profile's measured minutes ahead; an extrapolated
// stretch counts for nothing): the inverse-variance blend of the two. Where it is unknown (the charge lies
// further beyond the curve than the confidence rule allows, as with a battery that lasts much longer than the
// curve's four hours), the pace of the recording so far stands alone when it rests on at
// least BLEND_MIN_PACE_MINUTES; otherwise the platform's own figure is taken.
//
// A charge does not go on at the pace it began with: its constant-voltage end is slower.
// So the time to full is the profile's figure alone, unblended.
inline constexpr double BLEND_MIN_PACE_MINUTES = 60.0;

enum class EstimateSource { None, Profile, Pace, Platform };

struct BlendedEstimate {
    std::int32_t seconds = LIFE_TIME_UNKNOWN;  // -1 unknown
    EstimateSource source = EstimateSource::None;
    bool extrapolated = false;       // learned, more than half of it beyond the measured curve
    double extrapolatedShare = 0.0;  // 0..1 of a learned figure; 1 for the pace alone

    bool Known() const { return seconds >= 0; }
    bool Learned() const { return source == EstimateSource::Profile || source == EstimateSource::Pace; }
};

// profile: EstimateFromProfile at the current percentage; platformSeconds: the platform's
// own figure (-1 unknown).
BlendedEstimate BlendEstimates(const ProfileEstimate& profile, std::int32_t platformSeconds,
                               ProfileKind kind = ProfileKind::ToEmpty);

// The time to empty from the store's discharge curve and the current charge percentage.
// platformFullLifeSeconds, the platform's time a full battery lasts at the same rate
// (-1 unknown), tells with platformSeconds the energy left as a share of full.
BlendedEstimate EstimateTimeLeft(const CProfileStore& store, double percent, std::int32_t platformSeconds,
                                 std::int32_t platformFullLifeSeconds = LIFE_TIME_UNKNOWN);

// The time to full from the store's charge curve and the current charge percentage.
BlendedEstimate EstimateTimeToFull(const CProfileStore& store, double percent, std::int32_t platformSeconds);

}  // namespace voltrace
