// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/profile_estimate.h"

#include <cstdint>

namespace voltrace {

// The time left as the modes without a window show it: the profile's figure and the
// pace so far, each weighted by the minutes of measurement it rests on, and the
// platform's own figure where the profile knows nothing.
//
// Both profile figures estimate how fast the rest of the discharge goes. The profile's
// figure follows how the battery went from here to empty before (the shape of one
// earlier discharge, measured over the minutes ahead of now); the pace figure assumes
// the rest goes at the average pace of the curve up to now. A rate averaged over T
// minutes of a varying load errs roughly as 1/sqrt(T), so weighing each figure by the
// minutes it was measured over is the inverse-variance blend of the two: early in a
// discharge the earlier shape leads, late in it the pace of this discharge, and an
// extrapolated stretch of the profile's figure counts for nothing.
enum class EstimateSource { None, Profile, Platform };

struct BlendedEstimate {
    std::int32_t seconds = LIFE_TIME_UNKNOWN;  // -1 unknown
    EstimateSource source = EstimateSource::None;
    bool extrapolated = false;  // from the profile, with part of it extrapolated

    bool Known() const { return seconds >= 0; }
};

// profile: EstimateFromProfile at the current percentage; platformSeconds: the status
// record's BatteryLifeTime (-1 unknown).
BlendedEstimate BlendEstimates(const ProfileEstimate& profile, std::int32_t platformSeconds);

}  // namespace voltrace
