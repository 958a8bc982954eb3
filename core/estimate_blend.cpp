// SPDX-License-Identifier: MIT
#include "core/estimate_blend.h"

#include "core/safe_convert.h"

#include <algorithm>

namespace voltrace {

// Settles on one figure for a battery's remaining time from up to three candidates, in a fixed
// order: the profile's, then the pace alone, then the platform's. The two entry points below read
// the profile's estimate from the store and pass it through this choice. Only a known time to
// empty is mixed with the pace, and no state is kept between calls.
BlendedEstimate BlendEstimates(const ProfileEstimate& profile, std::int32_t platformSeconds, ProfileKind kind)
{
    if (profile.Known() && kind == ProfileKind::ToFull) {
        return {profile.seconds, EstimateSource::Profile, profile.extrapolated, profile.extrapolatedShare};
    }
    if (profile.Known()) {
        const double measuredAhead = std::max(0.0, profile.seconds / 60.0 - profile.extrapolatedMinutes);
        // A negative paceSeconds means no pace, so its minutes count as zero and the -1 gets no
        // weight in the blend.
        const double paceMinutes = profile.paceSeconds >= 0 ? std::max(0.0, profile.paceMinutes) : 0.0;
        // With no measured minutes on either side the weight below would be 0/0.
        if (measuredAhead + paceMinutes <= 0.0) {
            return {profile.seconds, EstimateSource::Profile, profile.extrapolated,
                    profile.extrapolatedShare};
        }
        // Example: 7200 s with 30 extrapolated minutes leaves 90 measured ahead; 30 pace minutes
        // at 3600 s weigh 0.25, giving 900 + 5400 = 6300 s.
        const double paceWeight = paceMinutes / (measuredAhead + paceMinutes);
        const double seconds = paceWeight * profile.paceSeconds + (1.0 - paceWeight) * profile.seconds;
        return {RoundToInt(seconds), EstimateSource::Profile, profile.extrapolated,
                profile.extrapolatedShare};
    }
    if (profile.paceSeconds >= 0 && profile.paceMinutes >= BLEND_MIN_PACE_MINUTES) {
        return {profile.paceSeconds, EstimateSource::Pace, true, 1.0};
    }
    if (platformSeconds < 0) {
        return {};
    }
    return {platformSeconds, EstimateSource::Platform, false, 0.0};
}

BlendedEstimate EstimateTimeLeft(const CProfileStore& store, double percent, std::int32_t platformSeconds,
                                 std::int32_t platformFullLifeSeconds)
{
    std::optional<double> energyPercent;
    // Both figures must be known, and the divisor above zero; 7200 s of 14400 s gives 50 percent.
    if (platformSeconds >= 0 && platformFullLifeSeconds > 0) {
        energyPercent = 100.0 * platformSeconds / platformFullLifeSeconds;
    }
    return BlendEstimates(EstimateFromProfile(store, percent, ProfileKind::ToEmpty, energyPercent),
                          platformSeconds);
}

BlendedEstimate EstimateTimeToFull(const CProfileStore& store, double percent, std::int32_t platformSeconds)
{
    return BlendEstimates(EstimateFromProfile(store, percent, ProfileKind::ToFull), platformSeconds,
                          ProfileKind::ToFull);
}

}  // namespace voltrace
