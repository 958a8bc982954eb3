// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/profile_estimate.h"
#include "core/profile_store.h"

#include <cstdint>

namespace voltrace {

// The time left as the modes without a window show it.
//
// Where the profile's figure is known, it is blended with the pace figure: both tell
// how fast the rest of the discharge goes. The profile's figure follows how the battery
// went from here to empty before (measured over the minutes ahead of now on the curve);
// the pace figure assumes the rest goes at the average pace of the curve up to now. A
// rate averaged over T minutes of a varying load errs roughly as 1/sqrt(T), so weighing
// each figure by the minutes it was measured over is the inverse-variance blend of the
// two: early in a discharge the earlier discharge leads, late in it the pace of this
// one, and an extrapolated stretch of the profile's figure counts for nothing.
//
// Where the profile's figure is unknown (the charge lies further beyond the curve than
// the confidence rule allows, as with a battery that lasts much longer than the curve's
// four hours), the pace figure stands alone when it rests on at least
// BLEND_MIN_PACE_MINUTES; otherwise the platform's own figure is taken.
inline constexpr double BLEND_MIN_PACE_MINUTES = 60.0;

enum class EstimateSource { None, Profile, Pace, Platform };

struct BlendedEstimate {
    std::int32_t seconds = LIFE_TIME_UNKNOWN;  // -1 unknown
    EstimateSource source = EstimateSource::None;
    bool extrapolated = false;  // from the profile and pace, with a part beyond the measured curve

    bool Known() const { return seconds >= 0; }
};

// profile: EstimateFromProfile at the current percentage; platformSeconds: the status
// record's BatteryLifeTime (-1 unknown).
BlendedEstimate BlendEstimates(const ProfileEstimate& profile, std::int32_t platformSeconds);

// The same from the store's discharge curve and the current charge percentage.
BlendedEstimate EstimateTimeLeft(const CProfileStore& store, double percent, std::int32_t platformSeconds);

}  // namespace voltrace
