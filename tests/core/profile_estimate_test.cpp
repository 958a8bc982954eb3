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
    ProfileEstimate Estimate(double percent) const { return EstimateFromProfile(values, states, percent); }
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
        // Plateau starts: 20 at 80, 59 at 236. Slope over the last hour: 44 (first at 176)
        // to 59 (at 236) = 15 / 60 = 0.25. Empty at 236 + 41 / 0.25 = 400; 400 - 80 = 320
        // minutes, 161 of them past the last sample at 239.
        {"whole-percent staircase past the curve's end", Curve().Measure(0, 239, Staircase), 80.0, 19200,
         true, 161.0},
        // Projected samples reach 100 at once after 150; they are no measurement. Last
        // sample 75 at 150, slope from 45 (at 90) = 30 / 60 = 0.5: empty at 200.
        {"projected samples are not followed",
         [] {
             Curve c;
             c.Measure(0, 150, Half);
             for (int i = 151; i < SAMPLES_PER_CURVE; ++i) {
                 c.Set(i, 100.0, SAMPLE_PROJECTED);
             }
             return c;
         }(),
         60.0, 7200, true, 50.0},
        // A failed read held 101..103 at empty; the run goes on at 52 at 104, which fits
        // on after 50 at 100. The hold is skipped, the figure stays measured.
        {"short hold bridged",
         Curve().Measure(0, 100, Half).Measure(101, 103, [](int) { return 100.0; }).Measure(104, 200, Half),
         60.0, 7200, false, 0.0},
        // Held from 101 to the end: the run is cut before the jump, and continues from 50
        // at 100 with the slope from 20 (at 40): 30 / 60 = 0.5, empty at 200. Taking the
        // hold as empty would say 101 - 80 = 21 minutes.
        {"hold to the end cut before the jump",
         Curve().Measure(0, 100, Half).Measure(101, 239, [](int) { return 100.0; }), 60.0, 7200, true, 100.0},
        // Data from 20 (at 40) on; 90 % is value 10, before them. Slope over the first
        // hour 20 -> 50 (at 100) = 0.5, so 10 lies at 40 - 10 / 0.5 = 20; empty at 200.
        {"above the first measured sample", Curve().Measure(40, 200, Half), 90.0, 10800, true, 20.0},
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
        // A fall of 5.5 points from 99 to 100 (more than a gauge's correction) cuts the path:
        // continued from 49.5 at 99 with slope 0.5 (19.5 at 39): empty at 200.
        {"a large fall cuts the path",
         Curve().Measure(0, 99, Half).Measure(100, 200, [](int i) { return 0.5 * i - 6.0; }), 60.0, 7200,
         true, 101.0},
        // 0 %: already empty on the curve.
        {"empty now", Curve().Measure(0, 200, Half), 0.0, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        const ProfileEstimate e = c.curve.Estimate(c.percent);
        EXPECT_EQ(e.seconds, c.seconds) << c.name;
        EXPECT_EQ(e.extrapolated, c.extrapolated) << c.name;
        EXPECT_NEAR(e.extrapolatedMinutes, c.extrapolatedMinutes, 1e-9) << c.name;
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
    TempDir dir;
    FakeClock clock(1'700'000'000);
    CProfileStore store(clock, dir.File("Voltrace.dat"));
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
    EXPECT_TRUE(e.extrapolated) << "the first discharge lasted longer than the curve";
    EXPECT_NEAR(e.paceSeconds, 150 * 60, 5 * 60);
    const BlendedEstimate blend = EstimateTimeLeft(store, 50.0, 60);
    EXPECT_EQ(blend.source, EstimateSource::Profile);
    EXPECT_NEAR(blend.seconds, 150 * 60, 5 * 60);
    store.SaveAtExit();
}

}  // namespace

}  // namespace voltrace
