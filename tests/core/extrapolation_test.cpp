// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/extrapolation.h"
#include "core/sample_recorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace voltrace {

namespace {

constexpr std::int64_t START = 1'700'000'000;

class Extrapolation : public ::testing::Test {
protected:
    TestProfileStore m_profiles{START};
    FakeClock& m_clock = m_profiles.Clock();
    CProfileStore& m_store = *m_profiles;

    double* V() { return m_store.WriteCurve(CURVE_CHARGE).Values(); }
    std::int32_t* S() { return m_store.WriteCurve(CURVE_CHARGE).States(); }

    // Value 0 projected everywhere, and measured samples first..last with the given values.
    void Prepare(int first, int last, double firstValue, std::int32_t state = SAMPLE_CURRENT)
    {
        FillCurve(m_store, CURVE_CHARGE, 0.0, SAMPLE_PROJECTED);
        for (int i = first; i <= last; ++i) {
            V()[i] = firstValue + (i - first);
            S()[i] = state;
        }
        m_store.SetWritePos(CURVE_CHARGE, last + 1);
    }

    void Run()
    {
        ExtrapolateForward(m_store, CURVE_CHARGE);
        ExtrapolateBackward(m_store, CURVE_CHARGE);
    }
};

TEST_F(Extrapolation, WorkedExampleMovesTheCurveTwoSamplesUp)
{
    Prepare(20, 27, 20.0);
    ExtrapolateForward(m_store, CURVE_CHARGE);
    EXPECT_DOUBLE_EQ(V()[28], 30.375);
    EXPECT_DOUBLE_EQ(V()[35], 54.0);
    EXPECT_DOUBLE_EQ(V()[239], 742.5) << "projected values are not limited";
    EXPECT_DOUBLE_EQ(V()[19], 0.0) << "nothing before the first window";

    ExtrapolateBackward(m_store, CURVE_CHARGE);
    // Backward line 20 - 0.875 * (20 - i): 2.5 at 0, so count = trunc(-2.357) = -2.
    for (int i = 22; i <= 29; ++i) {
        EXPECT_EQ(S()[i], SAMPLE_CURRENT) << i;
        EXPECT_DOUBLE_EQ(V()[i], i - 2.0) << i;
    }
    EXPECT_EQ(S()[0], SAMPLE_EMPTY);
    EXPECT_EQ(S()[1], SAMPLE_EMPTY);
    EXPECT_DOUBLE_EQ(V()[0], 2.5) << "emptied samples keep their values";
    EXPECT_DOUBLE_EQ(V()[1], 3.375);
    EXPECT_DOUBLE_EQ(V()[21], 19.125);
    EXPECT_EQ(S()[21], SAMPLE_PROJECTED);
    EXPECT_DOUBLE_EQ(V()[30], 30.375);
    EXPECT_DOUBLE_EQ(V()[239], 735.75);
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START - 120));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 30);
}

TEST_F(Extrapolation, WorkedExampleFromBelowZeroMovesTwentyDown)
{
    Prepare(20, 27, 0.0);
    Run();  // v[0] = -17.5 on a slope of -0.875: count 20
    for (int i = 0; i <= 7; ++i) {
        EXPECT_EQ(S()[i], SAMPLE_CURRENT) << i;
        EXPECT_DOUBLE_EQ(V()[i], i) << i;
    }
    EXPECT_EQ(S()[219], SAMPLE_PROJECTED);
    for (int i = 220; i < SAMPLES_PER_CURVE; ++i) {
        EXPECT_EQ(S()[i], SAMPLE_EMPTY) << i;
    }
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START + 1200));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 8);
}

TEST_F(Extrapolation, SevenMeasuredSamplesChangeNothing)
{
    Prepare(50, 56, 30.0, SAMPLE_OLDER);
    S()[10] = SAMPLE_EMPTY;
    Run();
    EXPECT_EQ(S()[10], SAMPLE_EMPTY);
    EXPECT_DOUBLE_EQ(V()[57], 0.0);
    EXPECT_DOUBLE_EQ(V()[49], 0.0);
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START));
}

TEST_F(Extrapolation, ForwardWindowAtEightTakesItsSlopeFromSampleZero)
{
    // Samples 1..8 measured: the window at 8 has no sample nine back, so its slope is
    // (v[8] - v[0]) * 0.125. Samples 1..8 hold 2..9 and sample 0 holds 5: slope 0.5.
    Prepare(1, 8, 2.0);
    V()[0] = 5.0;
    ExtrapolateForward(m_store, CURVE_CHARGE);
    EXPECT_DOUBLE_EQ(V()[9], 9.5);
    EXPECT_DOUBLE_EQ(V()[20], 9.0 + 12 * 0.5);
    EXPECT_EQ(S()[9], SAMPLE_PROJECTED);
}

TEST_F(Extrapolation, ForwardWindowAtNineUsesTheSampleNineBack)
{
    Prepare(2, 9, 10.0);
    V()[0] = 1.0;
    ExtrapolateForward(m_store, CURVE_CHARGE);
    // Window at 8 (1..8) fails; at 9 (2..9): slope (17 - 1) * 0.125 = 2.
    EXPECT_DOUBLE_EQ(V()[10], 19.0);
}

TEST_F(Extrapolation, ForwardJoinMovesALaterMeasuredRunOntoTheLine)
{
    // Run A 20..27 (values 20..27) gives the line 27 + 3.375 * (i - 27); run B 40..44
    // (values 5..9) follows projected samples and moves as a whole onto that line at 40,
    // together with everything after it.
    Prepare(20, 27, 20.0);
    for (int i = 40; i <= 44; ++i) {
        V()[i] = i - 35.0;
        S()[i] = SAMPLE_OLDER;
    }
    V()[60] = 100.0;
    S()[60] = SAMPLE_SPARE;
    V()[61] = 150.0;
    S()[61] = SAMPLE_SPARE;
    ExtrapolateForward(m_store, CURVE_CHARGE);
    const double line40 = 27 + 13 * 3.375;  // 70.875
    const double delta = line40 - 5.0;
    EXPECT_DOUBLE_EQ(V()[40], line40);
    EXPECT_DOUBLE_EQ(V()[44], line40 + 4);
    for (int i = 40; i <= 44; ++i) {
        EXPECT_EQ(S()[i], SAMPLE_OLDER) << i;
    }
    EXPECT_DOUBLE_EQ(V()[60], 100.0 + delta) << "moved, and neither measured nor projected";
    EXPECT_EQ(S()[60], SAMPLE_SPARE);
    // 150 + delta is limited and emptied, and the pass then projects it like any empty sample.
    EXPECT_DOUBLE_EQ(V()[61], 27 + 34 * 3.375);
    EXPECT_EQ(S()[61], SAMPLE_PROJECTED);
    EXPECT_DOUBLE_EQ(V()[45], 27 + 18 * 3.375) << "projection goes on along the line of the window at 27";
}

TEST_F(Extrapolation, BackwardJoinMovesEverythingAboveAMeasuredSample)
{
    // Window 100..107 (values 100..107, slope -0.875) and a lone measured sample at 90
    // holding 78.75. The line reaches 91.25 at 90, so everything above 90 moves by -12.5;
    // below 90 the line then runs on from the sample at 90 (v[anchor] has moved with it)
    // and reaches exactly 0 at sample 0, so the alignment leaves the curve in place.
    Prepare(100, 107, 100.0);
    V()[90] = 78.75;
    S()[90] = SAMPLE_OLDER;
    V()[120] = 5.0;  // projected, but above the window: the backward pass leaves it
    ExtrapolateBackward(m_store, CURVE_CHARGE);
    const double delta = -12.5;
    EXPECT_DOUBLE_EQ(V()[90], 78.75);
    EXPECT_DOUBLE_EQ(V()[91], 100.0 - 0.875 * 9 + delta);
    EXPECT_DOUBLE_EQ(V()[100], 100.0 + delta);
    EXPECT_EQ(S()[100], SAMPLE_CURRENT);
    EXPECT_DOUBLE_EQ(V()[120], 5.0 + delta);
    EXPECT_DOUBLE_EQ(V()[50], 78.75 - 0.875 * 40);
    EXPECT_DOUBLE_EQ(V()[0], 0.0);
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 108) << "count 0: nothing moved in time";
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START));
}

TEST_F(Extrapolation, ProjectDownCountRounding)
{
    // count = trunc(v[0] / slope + 0.5), seen in the start time and write position.
    struct Case {
        double quotient;
        int count;
    };
    const Case cases[] = {{2.4, 2},     {2.6, 3}, {-0.6, 0},     {-1.4, 0},   {-1.6, -1},
                          {-2.857, -2}, {0.0, 0}, {-100.0, -32}, {100.0, 32}, {31.6, 32}};
    for (const Case& c : cases) {
        FillCurve(m_store, CURVE_CHARGE, 0.0, SAMPLE_CURRENT);
        m_store.SetStartTime(CURVE_CHARGE, static_cast<std::int32_t>(START));
        m_store.SetWritePos(CURVE_CHARGE, 100);
        V()[0] = -c.quotient;  // slope -1
        ProjectDown(m_store, CURVE_CHARGE, true, -1.0);
        EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START + c.count * 60))
            << c.quotient;
        EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 100 - c.count) << c.quotient;
    }
}

TEST_F(Extrapolation, ProjectDownNeedsASteepEnoughSlope)
{
    struct Case {
        bool found;
        double slope;
        bool aligns;
    };
    const Case cases[] = {
        {true, -0.01, true},
        {true, -0.0099, false},
        {true, -0.5, true},
        {false, -0.5, false},
        {true, 0.5, false},
        {true, std::numeric_limits<double>::quiet_NaN(), false},
        {true, -std::numeric_limits<double>::infinity(), false},  // v[0] / -inf = 0: count 0
    };
    for (const Case& c : cases) {
        FillCurve(m_store, CURVE_CHARGE, 0.0, SAMPLE_CURRENT);
        m_store.SetWritePos(CURVE_CHARGE, 100);
        V()[0] = 1.0;
        ProjectDown(m_store, CURVE_CHARGE, c.found, c.slope);
        EXPECT_EQ(m_store.WritePos(CURVE_CHARGE) != 100, c.aligns) << c.found << " " << c.slope;
    }
}

TEST_F(Extrapolation, ProjectDownIsLimitedToThirtyTwoSamples)
{
    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        V()[i] = 100.0 + i;
        S()[i] = SAMPLE_OLDER;
    }
    V()[0] = 100.0;  // quotient -100
    m_store.SetWritePos(CURVE_CHARGE, 220);
    ProjectDown(m_store, CURVE_CHARGE, true, -1.0);
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START - 1920));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 239) << "239, not 240";
    EXPECT_DOUBLE_EQ(V()[32], 100.0);
    EXPECT_DOUBLE_EQ(V()[239], 100.0 + 207);
    EXPECT_EQ(S()[31], SAMPLE_EMPTY);
    EXPECT_EQ(S()[32], SAMPLE_OLDER);
    EXPECT_DOUBLE_EQ(V()[31], 131.0) << "emptied samples keep their values";

    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        V()[i] = i;
        S()[i] = SAMPLE_OLDER;
    }
    V()[0] = -40.0;  // quotient 40: count 32
    m_store.SetWritePos(CURVE_CHARGE, 10);
    ProjectDown(m_store, CURVE_CHARGE, true, -1.0);
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 0);
    EXPECT_DOUBLE_EQ(V()[0], 32.0);
    EXPECT_DOUBLE_EQ(V()[207], 239.0);
    EXPECT_EQ(S()[207], SAMPLE_OLDER);
    EXPECT_EQ(S()[208], SAMPLE_EMPTY);
    EXPECT_DOUBLE_EQ(V()[208], 208.0);
}

TEST_F(Extrapolation, NonFiniteValuesAreAlignedWithoutUndefinedBehaviour)
{
    // An infinite v[0] gives an infinite quotient, which the limit turns into 32.
    struct Case {
        double v0;
        int count;
    };
    const Case cases[] = {{-std::numeric_limits<double>::infinity(), 32},
                          {std::numeric_limits<double>::infinity(), -32},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {-1e308, 32}};
    for (const Case& c : cases) {
        FillCurve(m_store, CURVE_CHARGE, 0.0, SAMPLE_CURRENT);
        m_store.SetStartTime(CURVE_CHARGE, static_cast<std::int32_t>(START));
        V()[0] = c.v0;
        ProjectDown(m_store, CURVE_CHARGE, true, -0.5);
        EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START + c.count * 60)) << c.v0;
    }
}

constexpr double MAX = std::numeric_limits<double>::max();

TEST_F(Extrapolation, AForwardSlopeBeyondTheDoublesGivesTheLargestLine)
{
    // (MAX - -MAX) * 0.125 is taken as MAX / 4; the line above MAX stays at MAX.
    Prepare(20, 27, 0.0);
    for (int i = 20; i <= 27; ++i) {
        V()[i] = MAX;
    }
    V()[18] = -MAX;
    Run();
    for (const int i : {28, 100, 239}) {
        EXPECT_EQ(S()[i], SAMPLE_PROJECTED) << i;
        EXPECT_EQ(V()[i], MAX) << i;
    }
    // Backward the window is flat: the line at MAX, and no alignment.
    EXPECT_EQ(V()[0], MAX);
    EXPECT_EQ(S()[20], SAMPLE_CURRENT);
}

TEST_F(Extrapolation, ABackwardSlopeBeyondTheDoublesStillAligns)
{
    // Backward slope (-MAX - MAX) * 0.125 = -MAX / 4; the line below -MAX stays at -MAX,
    // so v[0] / slope = 4 and the curve moves four samples toward sample 0.
    Prepare(20, 27, 0.0);
    V()[20] = -MAX;
    for (int i = 21; i <= 27; ++i) {
        V()[i] = MAX;
    }
    m_store.SetStartTime(CURVE_CHARGE, static_cast<std::int32_t>(START));
    Run();
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START + 4 * 60));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 24);
    EXPECT_EQ(V()[0], -MAX);
    EXPECT_EQ(S()[15], SAMPLE_PROJECTED);
    EXPECT_EQ(V()[16], -MAX);
    EXPECT_EQ(S()[16], SAMPLE_CURRENT);
    EXPECT_EQ(V()[23], MAX);
    EXPECT_EQ(V()[24], MAX) << "the forward line, from MAX up";
    EXPECT_EQ(S()[236], SAMPLE_EMPTY);
}

TEST_F(Extrapolation, RecordedMinutesAlignTheDischargeCurve)
{
    // Eight minutes of a battery falling 1 % a minute from 60 %, through the recorder:
    // the discharge curve (40, 41, ... 47) gets its lines, and the alignment puts the
    // moment of a full battery (40 minutes before the first sample) near sample 0.
    CSampleRecorder recorder(m_store, m_clock);
    for (int minute = 0; minute < 8; ++minute) {
        ASSERT_TRUE(recorder.RecordTick(0, 1, static_cast<std::uint8_t>(60 - minute)));
        m_clock.Advance(60);
    }
    const double* v = m_store.Values()[CURVE_DISCHARGE];
    const std::int32_t* s = m_store.States()[CURVE_DISCHARGE];
    int firstMeasured = -1;
    for (int i = 0; i < SAMPLES_PER_CURVE && firstMeasured < 0; ++i) {
        if (s[i] == SAMPLE_CURRENT) {
            firstMeasured = i;
        }
    }
    ASSERT_GE(firstMeasured, 0);
    EXPECT_DOUBLE_EQ(v[firstMeasured], 40.0);
    EXPECT_DOUBLE_EQ(v[firstMeasured + 7], 47.0);
    EXPECT_EQ(s[firstMeasured + 8], SAMPLE_PROJECTED);
    EXPECT_EQ(m_store.WritePos(CURVE_DISCHARGE), firstMeasured + 8);
    // The sample at the write position stands for the minute now begun.
    const std::int64_t minuteNow = (m_clock.Now() - m_store.StartTime(CURVE_DISCHARGE)) / 60;
    EXPECT_EQ(minuteNow, m_store.WritePos(CURVE_DISCHARGE));
}

}  // namespace

}  // namespace voltrace
