// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/estimate_blend.h"
#include "core/profile_estimate.h"
#include "core/sample_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace voltrace {

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// A discharge curve: the store's defaults (0.8 * i up to 100, projected), on which the
// cases lay measured samples.
struct Curve {
    std::array<double, SAMPLES_PER_CURVE> values{};
    std::array<std::int32_t, SAMPLES_PER_CURVE> states{};

    Curve()
    {
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            values[i] = std::min(0.8 * i, 100.0);
            states[i] = SAMPLE_PROJECTED;
        }
    }
    // Samples first..last measured, with the value f(i).
    Curve& Measure(int first, int last, const std::function<double(int)>& f,
                   std::int32_t state = SAMPLE_CURRENT)
    {
        for (int i = first; i <= last; ++i) {
            values[i] = f(i);
            states[i] = state;
        }
        return *this;
    }
    Curve& Set(int i, double value, std::int32_t state)
    {
        values[i] = value;
        states[i] = state;
        return *this;
    }
    ProfileEstimate Estimate(double percent, ProfileKind kind = ProfileKind::ToEmpty,
                             std::optional<double> energyPercent = std::nullopt) const
    {
        return EstimateFromProfile(values, states, percent, kind, energyPercent);
    }
};

double Half(int i)
{
    return 0.5 * i;
}
double Quarter(int i)
{
    return 0.25 * i;
}
// The recorder's whole-percent staircase: one point every four minutes.
double Staircase(int i)
{
    return static_cast<double>(i / 4);
}

struct Case {
    const char* name;
    Curve curve;
    double percent;
    std::int32_t seconds;  // -1: unknown
    bool extrapolated;
    double extrapolatedMinutes;
};

TEST(ProfileEstimate, WorkedExamples)
{
    const Case cases[] = {
        // 0.5 a minute from 0 at 0 to 100 at 200. 60 % is value 40, reached at 80: 120 minutes.
        {"measured to empty", Curve().Measure(0, 200, Half), 60.0, 7200, false, 0.0},
        // The same line, recorded in turns by an older and the current recording.
        {"older and current interleaved",
         Curve()
             .Measure(0, 200, Half, SAMPLE_OLDER)
             .Measure(30, 59, Half, SAMPLE_CURRENT)
             .Measure(90, 140, Half, SAMPLE_CURRENT),
         60.0, 7200, false, 0.0},
        // Plateau starts: 20 at 80, 59 at 236. Pace over the last hour: 44 (first at 176)
        // to 59 (at 236) = 15 / 60 = 0.25. Empty at 236 + 41 / 0.25 = 400; 400 - 80 = 320
        // minutes, 161 of them past the last sample at 239: just over half.
        {"whole-percent staircase past the curve's end", Curve().Measure(0, 239, Staircase), 80.0, 19200,
         true, 161.0},
        // Projected samples reach 100 at once after 150; they are no measurement. Last
        // sample 75 at 150, pace from 45 (at 90) = 30 / 60 = 0.5: empty at 200, 50 of the
        // 120 minutes beyond the path.
        {"projected samples are not followed",
         [] {
             Curve c;
             c.Measure(0, 150, Half);
             for (int i = 151; i < SAMPLES_PER_CURVE; ++i) {
                 c.Set(i, 100.0, SAMPLE_PROJECTED);
             }
             return c;
         }(),
         60.0, 7200, false, 50.0},
        // A failed read held 101..103 at empty; the run goes on at 52 at 104, which fits
        // on after 50 at 100. The hold is skipped, the figure stays measured.
        {"short hold bridged",
         Curve().Measure(0, 100, Half).Measure(101, 103, [](int) { return 100.0; }).Measure(104, 200, Half),
         60.0, 7200, false, 0.0},
        // Held from 101 to the end: the run is cut before the jump, and continues from 50
        // at 100 at the pace of its last hour, 20 (at 40) to 50: 30 / 60 = 0.5, empty at
        // 200. Taking the hold as empty would say 101 - 80 = 21 minutes. 100 of the 120
        // minutes lie beyond the path: mostly extrapolated.
        {"hold to the end cut before the jump",
         Curve().Measure(0, 100, Half).Measure(101, 239, [](int) { return 100.0; }), 60.0, 7200, true, 100.0},
        // Data from 20 (at 40) on; 90 % is value 10, before them. Slope over the first
        // hour 20 -> 50 (at 100) = 0.5, so 10 lies at 40 - 10 / 0.5 = 20; empty at 200.
        {"above the first measured sample", Curve().Measure(40, 200, Half), 90.0, 10800, false, 20.0},
        // A first discharge that has gone lower than anything recorded: 0..50 over 0..200,
        // now 48 % (52). Slope 35 (at 140) -> 50 (at 200) = 0.25; 52 lies 8 minutes past
        // the end, empty 200 minutes past it: 192 minutes, all extrapolated.
        {"lower than the curve went", Curve().Measure(0, 200, Quarter), 48.0, 11520, true, 192.0},
        // NaN, infinity and an absurd value among the samples are skipped like gaps.
        {"non-finite and absurd samples skipped",
         Curve()
             .Measure(0, 200, Half)
             .Set(120, NaN, SAMPLE_CURRENT)
             .Set(121, INF, SAMPLE_OLDER)
             .Set(130, 1e300, SAMPLE_CURRENT),
         60.0, 7200, false, 0.0},
        // A fall of 5.5 points from 99 to 100 (more than a gauge's correction) cuts the path.
        // The later path went further: from where it reached 49.5 (at 111) to its end, 94
        // at 200, then at the pace of the hour before now (0.5) for the last 6 points:
        // 19 + 89 + 12 minutes.
        {"a large fall cuts the path, the other path carries on",
         Curve().Measure(0, 99, Half).Measure(100, 200, [](int i) { return 0.5 * i - 6.0; }), 60.0, 7200,
         false, 12.0},
        // 0 %: already empty on the curve.
        {"empty now", Curve().Measure(0, 200, Half), 0.0, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        const ProfileEstimate e = c.curve.Estimate(c.percent);
        EXPECT_EQ(e.seconds, c.seconds) << c.name;
        EXPECT_EQ(e.extrapolated, c.extrapolated) << c.name;
        EXPECT_NEAR(e.extrapolatedMinutes, c.extrapolatedMinutes, 1e-9) << c.name;
        const double share = c.seconds > 0 ? c.extrapolatedMinutes * 60.0 / c.seconds : 0.0;
        EXPECT_NEAR(e.extrapolatedShare, share, 1e-3) << c.name;
        EXPECT_DOUBLE_EQ(e.scale, 1.0) << c.name << ": no older recording ahead of today's";
    }
}

TEST(ProfileEstimate, ConfidenceRule)
{
    struct Rule {
        const char* name;
        Curve curve;
        double percent;
        bool known;
        int supportMinutes;
    };
    const Rule cases[] = {
        // 60 % is 40: samples from 30 up count. 60..78 hold 30..39: 19 minutes.
        {"19 measured minutes", Curve().Measure(60, 78, Half), 60.0, false, 19},
        {"20 measured minutes", Curve().Measure(60, 79, Half), 60.0, true, 20},
        // 40 minutes rising 0.1 a minute span 3.9 points.
        {"too narrow a span", Curve().Measure(100, 139, [](int i) { return 0.1 * (i - 100) + 40.0; }), 60.0,
         false, 40},
        // Samples 0..60 hold 0..30; 50 % is 50, and nothing lies from 40 up.
        {"data only far above the charge", Curve().Measure(0, 60, Half), 50.0, false, 0},
        // 75 % is 25: samples from 15 up (30..60) count, 31 minutes over 15 points.
        {"data just above the charge", Curve().Measure(0, 60, Half), 75.0, true, 31},
        {"defaults only", Curve(), 60.0, false, 0},
        // A run that starts at empty is a hold: nothing is measured.
        {"only held samples", Curve().Measure(100, 239, [](int) { return 100.0; }), 60.0, false, 0},
        // 0.2 a minute up to 10 at 50, then level for over three hours: 85 % (15) lies
        // beyond, and the last hour gives no slope to continue along.
        {"level for the last hour", Curve().Measure(0, 239, [](int i) { return i < 50 ? 0.2 * i : 10.0; }),
         85.0, false, 215},
    };
    for (const Rule& c : cases) {
        const ProfileEstimate e = c.curve.Estimate(c.percent);
        EXPECT_EQ(e.Known(), c.known) << c.name;
        if (c.supportMinutes > 0) {
            EXPECT_EQ(e.supportMinutes, c.supportMinutes) << c.name;
        }
        if (!e.Known()) {
            EXPECT_EQ(e.seconds, LIFE_TIME_UNKNOWN) << c.name;
            EXPECT_FALSE(e.extrapolated) << c.name;
        }
    }
}

TEST(ProfileEstimate, PercentOutsideTheScaleIsUnknown)
{
    const Curve curve = Curve().Measure(0, 200, Half);
    for (double percent : {-0.5, 100.5, 255.0, NaN, INF, -INF}) {
        EXPECT_FALSE(curve.Estimate(percent).Known()) << percent;
    }
    EXPECT_EQ(curve.Estimate(100.0).seconds, 12000) << "full: 0 at 0 to 100 at 200";
}

TEST(ProfileEstimate, PaceSoFar)
{
    // 60 % on 0.5 a minute: value 40 first reached at 80, from 0 at 0. Pace 0.5 a
    // minute over 80 minutes; 60 points at that pace take 120 minutes.
    const ProfileEstimate e = Curve().Measure(0, 200, Half).Estimate(60.0);
    EXPECT_EQ(e.paceSeconds, 7200);
    EXPECT_DOUBLE_EQ(e.paceMinutes, 80.0);

    // Twice as fast ahead as behind: the profile says 60 minutes, the pace 120.
    const ProfileEstimate bent =
        Curve().Measure(0, 140, [](int i) { return i <= 80 ? 0.5 * i : 40.0 + (i - 80); }).Estimate(60.0);
    EXPECT_EQ(bent.seconds, 3600);
    EXPECT_EQ(bent.paceSeconds, 7200);

    // Now 20 % (80), twenty points past a curve that ends at 60 (at 120): the figure is
    // unknown, the pace (0 to 60 in 120 minutes) still says 20 / 0.5 = 40 minutes.
    const ProfileEstimate beyond = Curve().Measure(0, 120, Half).Estimate(20.0);
    EXPECT_FALSE(beyond.Known());
    EXPECT_EQ(beyond.paceSeconds, 2400);
    EXPECT_DOUBLE_EQ(beyond.paceMinutes, 120.0);
}

TEST(ProfileEstimate, AnyValuesGiveAnUnknownOrBelievableFigure)
{
    std::mt19937_64 rng(13);
    const double specials[] = {NaN,   INF, -INF, 1e308, -1e308, std::numeric_limits<double>::denorm_min(),
                               100.0, 99.5};
    std::uniform_real_distribution<double> anyValue(-300.0, 300.0);
    std::uniform_int_distribution<int> anyState(-1, 5);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int round = 0; round < 2000; ++round) {
        Curve c;
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            const int p = pick(rng);
            c.values[i] = p < 8 ? specials[p] : anyValue(rng);
            c.states[i] = anyState(rng);
        }
        const ProfileEstimate e = c.Estimate(static_cast<double>(round % 101));
        EXPECT_TRUE(e.seconds == LIFE_TIME_UNKNOWN || (e.seconds >= 0 && e.seconds <= PROFILE_MAX_SECONDS));
    }
}

// A discharge curve as the recorder leaves it: an older recording at olderPace points a
// minute from full, today's recording over it at todayPace up to minute `now`, and the
// older recording's remainder pulled onto today's last sample.
Curve RecordedOver(double olderPace, double todayPace, int now, int olderEnd = SAMPLES_PER_CURVE - 1)
{
    Curve c;
    c.Measure(0, now, [&](int i) { return todayPace * i; });
    const double pulled = todayPace * now - olderPace * now;
    c.Measure(
        now + 1, olderEnd, [&](int i) { return olderPace * i + pulled; }, SAMPLE_OLDER);
    return c;
}

// The scale today's pace puts on a learned stretch, as the header gives it.
double ExpectedScale(double ratio, double minutes)
{
    double l = std::log(ratio);
    l = l > 0.0 ? std::max(0.0, l - PROFILE_SCALE_DEAD_ZONE) : std::min(0.0, l + PROFILE_SCALE_DEAD_ZONE);
    const double bound = std::min(std::log(PROFILE_SCALE_LIMIT), PROFILE_SCALE_RATE * minutes);
    return std::exp(std::clamp(minutes / (minutes + PROFILE_SCALE_HALF_MINUTES) * l, -bound, bound));
}

TEST(ProfileEstimate, TodaysPaceScalesTheLearnedStretch)
{
    struct Scaled {
        const char* name;
        Curve curve;
        double percent;
        double scale;           // expected
        double learnedMinutes;  // the learned stretch before scaling
    };
    const Scaled cases[] = {
        // Today 0.5 a minute as recorded: at 40 after 80 minutes, 120 minutes ahead.
        {"same pace", RecordedOver(0.5, 0.5, 80), 60.0, 1.0, 120.0},
        // Today 1.5 times as fast: 60 after 80 minutes; the remainder from there at 0.5
        // takes 80 minutes. Ratio 0.5 / 0.75 over 80 minutes of today.
        {"heavier load", RecordedOver(0.5, 0.75, 80), 40.0, ExpectedScale(0.5 / 0.75, 80.0), 80.0},
        // Today half as fast: 19.5 after 78 minutes; 161 minutes ahead at 0.5.
        {"lighter load", RecordedOver(0.5, 0.25, 78), 80.5, ExpectedScale(2.0, 78.0), 161.0},
        // 10 % faster lies within what chance gives a varying load.
        {"within the dead zone", RecordedOver(0.5, 0.55, 80), 56.0, 1.0, 112.0},
        // Three times as fast for 15 minutes: the ratio may move only 0.3 in its logarithm.
        {"the bound on how fast it moves", RecordedOver(0.5, 1.5, 15), 77.5, std::exp(-0.3), 155.0},
        // A fresh start: five minutes of today say nothing yet.
        {"fresh start", RecordedOver(0.5, 1.0, 5), 95.0, 1.0, 190.0},
    };
    for (const Scaled& c : cases) {
        const ProfileEstimate e = c.curve.Estimate(c.percent);
        ASSERT_TRUE(e.Known()) << c.name;
        EXPECT_NEAR(e.scale, c.scale, 1e-9) << c.name;
        EXPECT_EQ(e.seconds, std::lround(c.scale * c.learnedMinutes * 60.0)) << c.name;
        EXPECT_DOUBLE_EQ(e.extrapolatedShare, 0.0) << c.name;
    }
    EXPECT_NEAR(ExpectedScale(0.5 / 0.75, 80.0), std::exp(-80.0 / 90.0 * (std::log(1.5) - 0.2)), 1e-12);
}

TEST(ProfileEstimate, TheTailBeyondTheRecording)
{
    struct Tail {
        const char* name;
        Curve curve;
        double percent;
        std::int32_t seconds;
        double extrapolatedMinutes;
    };
    const Tail cases[] = {
        // The older recording stopped at 50 (minute 100); today 0.75 a minute reached 30 at
        // 40. The remainder (to 60 at 100) scaled by today's pace, then today's own pace
        // for the last 40 points: 60 * s + 40 / 0.75 minutes.
        {"an older recording that stopped early", RecordedOver(0.5, 0.75, 40, 100), 70.0,
         static_cast<std::int32_t>(
             std::lround((60.0 * ExpectedScale(0.5 / 0.75, 40.0) + 40.0 / 0.75) * 60.0)),
         40.0 / 0.75},
        // Today's recording at 0.5 ended at 50 (minute 100); an earlier one, cut off by a
        // fall, reached 30 at 120 and 89.5 at 239. From 40 (minute 80): 20 minutes on
        // today's, 79 on the earlier one from where it reached 50, then 10.5 points at
        // today's pace.
        {"an earlier recording that went lower",
         Curve()
             .Measure(0, 100, Half)
             .Measure(
                 120, 239, [](int i) { return 0.5 * (i - 120) + 30.0; }, SAMPLE_OLDER),
         60.0, 120 * 60, 21.0},
        // Today went faster in its last hour (0.25, then 0.5 from minute 179) and the curve
        // is full at 74.75: the last 25.25 points at 0.5, not at the day's average.
        {"today's recent pace past the curve's end",
         Curve().Measure(0, 239, [](int i) { return i < 179 ? 0.25 * i : 44.75 + 0.5 * (i - 179); }), 25.25,
         static_cast<std::int32_t>(std::lround(50.5 * 60.0)), 50.5},
    };
    for (const Tail& c : cases) {
        const ProfileEstimate e = c.curve.Estimate(c.percent);
        ASSERT_TRUE(e.Known()) << c.name;
        EXPECT_EQ(e.seconds, c.seconds) << c.name;
        EXPECT_NEAR(e.extrapolatedMinutes, c.extrapolatedMinutes, 1e-9) << c.name;
        EXPECT_NEAR(e.extrapolatedShare, c.extrapolatedMinutes * 60.0 / c.seconds, 1e-3) << c.name;
        EXPECT_EQ(e.extrapolated, e.extrapolatedShare > 0.5) << c.name;
    }
}

TEST(ProfileEstimate, BeyondEveryPathTheTailIsTakenInEnergy)
{
    struct Energy {
        const char* name;
        Curve curve;
        double percent;
        std::optional<double> energyPercent;
        std::int32_t seconds;
        std::int32_t paceSeconds;
    };
    // 0.25 a minute to 50 (minute 200); 48 % lies 2 points beyond: 192 minutes at that pace.
    const Curve quarter = Curve().Measure(0, 200, Quarter);
    // 0.5 a minute to 60 (minute 120), and now 20 %: unknown, the pace says 40 minutes.
    const Curve short_ = Curve().Measure(0, 120, Half);
    const Energy cases[] = {
        {"no energy told", quarter, 48.0, std::nullopt, 192 * 60, 192 * 60},
        {"a gauge whose percent is the energy's", quarter, 48.0, 48.0, 192 * 60, 192 * 60},
        // Half the energy the percent says: half the time.
        {"a gauge that falls faster near empty", quarter, 48.0, 24.0, 96 * 60, 96 * 60},
        // 200 % of the percent is no believable energy: ignored.
        {"an unbelievable energy", quarter, 48.0, 96.5, 192 * 60, 192 * 60},
        {"the pace figure too, past the path's end", short_, 20.0, 10.0, -1, 20 * 60},
        // Within the path the measured stretch is the figure, whatever the energy says.
        {"within the measured path", Curve().Measure(0, 200, Half), 60.0, 30.0, 120 * 60, 120 * 60},
    };
    for (const Energy& c : cases) {
        const ProfileEstimate e = c.curve.Estimate(c.percent, ProfileKind::ToEmpty, c.energyPercent);
        EXPECT_EQ(e.seconds, c.seconds) << c.name;
        EXPECT_EQ(e.paceSeconds, c.paceSeconds) << c.name;
        // A charge's figure does not take the energy left.
        EXPECT_EQ(c.curve.Estimate(100.0 - c.percent, ProfileKind::ToFull, c.energyPercent).seconds,
                  c.curve.Estimate(100.0 - c.percent, ProfileKind::ToFull).seconds)
            << c.name;
    }
}

// A charge at 1 % a minute up to 80 % (minute 80), then a constant-voltage end in which
// the missing charge falls by e every 15 minutes, full at minute 136.
double ConstantVoltageCharge(int i)
{
    return i <= 80 ? i : 100.0 - 20.0 * std::exp(-(i - 80) / 15.0);
}

TEST(ProfileEstimate, TimeToFullFromTheChargeCurve)
{
    struct Full {
        const char* name;
        Curve curve;
        double percent;
        std::int32_t seconds;
        double extrapolatedMinutes;
    };
    const Curve charge = Curve().Measure(0, 135, ConstantVoltageCharge).Set(136, 100.0, SAMPLE_CURRENT);
    const Full cases[] = {
        // 50 % at minute 50: 86 minutes, where the pace so far would say 50.
        {"through the constant-voltage end", charge, 50.0, 86 * 60, 0.0},
        // 90 % at 80 + 15 ln 2.
        {"in the constant-voltage end", charge, 90.0,
         static_cast<std::int32_t>(std::lround((136.0 - 80.0 - 15.0 * std::log(2.0)) * 60.0)), 0.0},
        // A failed read held 41..43 at 0 (an empty battery); the charge goes on at 44.
        {"a hold is bridged",
         Curve()
             .Measure(0, 40, [](int i) { return 1.0 * i; })
             .Measure(41, 43, [](int) { return 0.0; })
             .Measure(44, 100, [](int i) { return 1.0 * i; }),
         30.0, 70 * 60, 0.0},
        // Today's charge has got to 50 at minute 200; 52 lies beyond: 48 points at 0.25.
        {"beyond the recording", Curve().Measure(0, 200, Quarter), 52.0, 192 * 60, 192.0},
    };
    for (const Full& c : cases) {
        const ProfileEstimate e = c.curve.Estimate(c.percent, ProfileKind::ToFull);
        ASSERT_TRUE(e.Known()) << c.name;
        EXPECT_EQ(e.seconds, c.seconds) << c.name;
        EXPECT_NEAR(e.extrapolatedMinutes, c.extrapolatedMinutes, 1e-9) << c.name;
    }
    // Read as a discharge, 90 % would be 10 points used: 126 minutes to 100.
    EXPECT_EQ(charge.Estimate(90.0, ProfileKind::ToEmpty).seconds, 126 * 60);
    // A charge of the store goes through the recorder's charge curve.
    TestProfileStore profiles;
    CProfileStore& store = *profiles;
    SetCurve(store, CURVE_CHARGE, charge.values.data(), charge.states.data());
    EXPECT_EQ(EstimateFromProfile(store, 50.0, ProfileKind::ToFull).seconds, 86 * 60);
    EXPECT_FALSE(EstimateFromProfile(store, 50.0, ProfileKind::ToEmpty).Known())
        << "the discharge curve holds defaults";
    const BlendedEstimate full = EstimateTimeToFull(store, 50.0, 600);
    EXPECT_EQ(full.seconds, 86 * 60) << "a charge's figure is not blended with its early pace";
    EXPECT_EQ(full.source, EstimateSource::Profile);
    EXPECT_EQ(EstimateTimeToFull(store, 50.0, 600).seconds, EstimateTimeToFull(store, 50.0, -1).seconds);
}

TEST(EstimateBlend, WeighsByMinutesMeasured)
{
    struct Blend {
        const char* name;
        ProfileEstimate profile;
        std::int32_t platform;
        std::int32_t seconds;
        EstimateSource source;
    };
    auto profile = [](std::int32_t seconds, double extrapolatedMinutes, std::int32_t pace,
                      double paceMinutes) {
        ProfileEstimate e;
        e.seconds = seconds;
        e.extrapolated = extrapolatedMinutes > 0.0;
        e.extrapolatedMinutes = extrapolatedMinutes;
        e.paceSeconds = pace;
        e.paceMinutes = paceMinutes;
        return e;
    };
    const Blend cases[] = {
        // 120 minutes measured ahead against a pace of 60 minutes: 2/3 * 7200 + 1/3 * 6000.
        {"both measured", profile(7200, 0.0, 6000, 60.0), 1000, 6800, EstimateSource::Profile},
        // Of 7200 s, 60 minutes extrapolated: 60 measured against 60 of pace, half each.
        {"extrapolated part counts nothing", profile(7200, 60.0, 6000, 60.0), 1000, 6600,
         EstimateSource::Profile},
        {"all extrapolated: the pace", profile(7200, 120.0, 6000, 30.0), 1000, 6000, EstimateSource::Profile},
        {"no pace: the profile", profile(7200, 0.0, LIFE_TIME_UNKNOWN, 0.0), 1000, 7200,
         EstimateSource::Profile},
        {"profile unknown: the platform", ProfileEstimate{}, 1000, 1000, EstimateSource::Platform},
        {"profile unknown, an hour and a half of pace", profile(LIFE_TIME_UNKNOWN, 0.0, 5400, 90.0), 1000,
         5400, EstimateSource::Pace},
        {"profile unknown, 59 minutes of pace", profile(LIFE_TIME_UNKNOWN, 0.0, 5400, 59.0), 1000, 1000,
         EstimateSource::Platform},
        {"nothing known", ProfileEstimate{}, LIFE_TIME_UNKNOWN, LIFE_TIME_UNKNOWN, EstimateSource::None},
    };
    for (const Blend& c : cases) {
        const BlendedEstimate b = BlendEstimates(c.profile, c.platform);
        EXPECT_EQ(b.seconds, c.seconds) << c.name;
        EXPECT_EQ(b.source, c.source) << c.name;
    }
}

// The figure on curves as the recorder really leaves them: a first discharge at one
// percent every three minutes from 100 % to 0 % (300 minutes, longer than the curve),
// a charge, and a second discharge at the same pace down to 50 %. The true time left
// is 150 minutes; the whole-percent steps and the alignment may cost a few.
TEST(ProfileEstimate, OnARecordedCurve)
{
    TestProfileStore profiles;
    CProfileStore& store = *profiles;
    FakeClock& clock = profiles.Clock();
    CSampleRecorder recorder(store, clock);
    const auto discharge = [&](int from, int to) {
        for (int percent = from; percent >= to; --percent) {
            for (int s = 0; s < 180; ++s) {
                recorder.RecordTick(0, 1, static_cast<std::uint8_t>(percent));
                clock.Advance(1);
            }
        }
    };
    discharge(100, 0);
    for (int s = 0; s < 90 * 60; ++s) {
        recorder.RecordTick(1, 0, static_cast<std::uint8_t>(std::min(100, s / 54)));
        clock.Advance(1);
    }
    discharge(100, 51);
    recorder.RecordTick(0, 1, 50);

    const ProfileEstimate e = EstimateFromProfile(store, 50.0);
    ASSERT_TRUE(e.Known());
    EXPECT_NEAR(e.seconds, 150 * 60, 5 * 60);
    // The first discharge lasted longer than the curve: its last minutes are extrapolated,
    // but most of the figure was measured.
    EXPECT_GT(e.extrapolatedShare, 0.0);
    EXPECT_LT(e.extrapolatedShare, 0.5);
    EXPECT_FALSE(e.extrapolated);
    EXPECT_NEAR(e.scale, 1.0, 1e-9) << "the same pace as the recording";
    EXPECT_NEAR(e.paceSeconds, 150 * 60, 5 * 60);
    const BlendedEstimate blend = EstimateTimeLeft(store, 50.0, 60);
    EXPECT_EQ(blend.source, EstimateSource::Profile);
    EXPECT_NEAR(blend.seconds, 150 * 60, 5 * 60);
}

// A heavier discharge recorded over a lighter one, as the recorder leaves it: the first
// at one percent every three minutes from 100 % to 0 %, a charge, then today's at one
// percent every two minutes down to 50 %. The true time left is 100 minutes; the
// unscaled curve says 150.
TEST(ProfileEstimate, AHeavierDischargeRecordedOverALighterOne)
{
    TestProfileStore profiles;
    CProfileStore& store = *profiles;
    FakeClock& clock = profiles.Clock();
    CSampleRecorder recorder(store, clock);
    const auto discharge = [&](int from, int to, int secondsPerPercent) {
        for (int percent = from; percent >= to; --percent) {
            for (int s = 0; s < secondsPerPercent; ++s) {
                recorder.RecordTick(0, 1, static_cast<std::uint8_t>(percent));
                clock.Advance(1);
            }
        }
    };
    discharge(100, 0, 180);
    for (int s = 0; s < 90 * 60; ++s) {
        recorder.RecordTick(1, 0, static_cast<std::uint8_t>(std::min(100, s / 54)));
        clock.Advance(1);
    }
    discharge(100, 51, 120);
    recorder.RecordTick(0, 1, 50);

    const ProfileEstimate e = EstimateFromProfile(store, 50.0);
    ASSERT_TRUE(e.Known());
    EXPECT_LT(e.scale, 0.9);
    EXPECT_NEAR(e.todayMinutes, 100.0, 3.0);
    EXPECT_LT(e.seconds, 130 * 60);
    const BlendedEstimate blend = EstimateTimeLeft(store, 50.0, 60);
    EXPECT_NEAR(blend.seconds, 100 * 60, 16 * 60);
}

}  // namespace

}  // namespace voltrace
