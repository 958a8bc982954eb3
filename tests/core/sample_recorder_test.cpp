// SPDX-License-Identifier: MIT
#include "tests/core/core_test_support.h"

#include "core/clock_arithmetic.h"
#include "core/sample_recorder.h"

#include <gtest/gtest.h>

#include <limits>

namespace voltrace {

namespace {

// Checks how the recorder turns clock time and battery percent into samples of the stored curves.
// A curve that becomes active is joined to its stored samples: the first searchable one at or
// above the current value becomes the present minute, and the start time is set back to match.
// From then on the minutes since the start decide which indices are due; skipped ones are filled
// on a line, and a write on a stored sample shifts those after it. Recorder and tests share one
// store and one fake clock, so a test steers time by moving the clock between ticks.
constexpr std::int64_t START = 1'700'000'000;

// RecordTick takes the charge condition, the discharge condition and the percent; RecordCurve
// takes one curve with its condition and value. The discharge curve counts what is used up:
// RecordTick(0, 1, 60) records 100 - 60 = 40 there, while RecordCurve is given the 40 directly.
class Recorder : public ::testing::Test {
protected:
    // Has to stay the first member: the two references and the recorder are initialised from it in
    // declaration order, and the recorder is destroyed before it.
    TestProfileStore m_profiles{START};
    FakeClock& m_clock = m_profiles.Clock();
    CProfileStore& m_store = *m_profiles;
    CSampleRecorder m_recorder{m_store, m_clock};

    int Count(int curve, std::int32_t state) const
    {
        int n = 0;
        for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
            n += m_store.State(curve, i) == state ? 1 : 0;
        }
        return n;
    }

    // An active curve with nothing but empty samples around a last sample at `index`.
    void PrepareActive(int curve, int writePos, double last, std::int64_t minutesSinceStart)
    {
        FillCurve(m_store, curve, 0.0, SAMPLE_EMPTY);
        // Write position 0 means that there is no last sample yet, and writePos - 1 would not be
        // an index.
        if (writePos > 0) {
            m_store.SetValue(curve, writePos - 1, last);
            m_store.SetState(curve, writePos - 1, SAMPLE_CURRENT);
        }
        m_store.SetActive(curve, 1);
        m_store.SetWritePos(curve, writePos);
        // Sets the start back so that the present minute has the index minutesSinceStart. With
        // writePos 10 and 13 minutes, samples 10 to 13 are due at the next call.
        m_store.SetStartTime(curve, ToStartTime(m_clock.Now() - minutesSinceStart * 60));
    }
};

TEST_F(Recorder, ActivationPlacesNowOnTheStoredCurve)
{
    // Discharge defaults 0.8 * i; 60 % gives 40, first reached at index 50.
    EXPECT_TRUE(m_recorder.RecordTick(0, 1, 60));
    EXPECT_EQ(m_store.Active(CURVE_DISCHARGE), 1);
    EXPECT_EQ(m_store.Active(CURVE_CHARGE), 0);
    // The start lies 50 minutes in the past, although recording begins now, so that the present
    // minute falls on the index where the stored curve reaches 40.
    EXPECT_EQ(m_store.StartTime(CURVE_DISCHARGE), static_cast<std::int32_t>(START - 50 * 60));
    EXPECT_EQ(m_store.WritePos(CURVE_DISCHARGE), 51);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 50), 40.0);
    EXPECT_EQ(m_store.State(CURVE_DISCHARGE, 50), SAMPLE_CURRENT);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 51), 40.8) << "the shift at 50 added 0";
    EXPECT_EQ(Count(CURVE_DISCHARGE, SAMPLE_CURRENT), 1);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 100), 50.0) << "the inactive curve is untouched";
}

TEST_F(Recorder, ActivationReadsTheClockASecondTime)
{
    // When a second passes between the two readings, the found sample's minute is one
    // second away and is written on the next tick instead.
    m_clock.SetStepPerRead(1);
    // The start time comes from the second reading, START + 1, so only 2999 seconds lie between it
    // and the first: minute 49, one short of write position 50. The call still returns true,
    // because the activation changed the store although no sample was written.
    EXPECT_TRUE(m_recorder.RecordCurve(CURVE_DISCHARGE, 1, 40));
    EXPECT_EQ(m_store.StartTime(CURVE_DISCHARGE), static_cast<std::int32_t>(START + 1 - 50 * 60));
    EXPECT_EQ(m_store.WritePos(CURVE_DISCHARGE), 50);
    EXPECT_EQ(m_store.State(CURVE_DISCHARGE, 50), SAMPLE_PROJECTED);
    EXPECT_TRUE(m_recorder.RecordCurve(CURVE_DISCHARGE, 1, 40));
    EXPECT_EQ(m_store.WritePos(CURVE_DISCHARGE), 51);
    EXPECT_EQ(m_store.State(CURVE_DISCHARGE, 50), SAMPLE_CURRENT);
}

TEST_F(Recorder, ActivationAboveTheWholeCurveStartsAtZeroAndPullsTheCurve)
{
    // Every searchable sample lies below 99: start now, write position 0, and the
    // projected sample 0 first pulls the whole curve up by 99 - v[0].
    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        m_store.SetValue(CURVE_CHARGE, i, 0.1 * i);
    }
    m_store.SetValue(CURVE_CHARGE, 30, 150.0);  // an empty sample is not searched
    m_store.SetState(CURVE_CHARGE, 30, SAMPLE_EMPTY);
    // Moves the clock away from the time the store was made; otherwise a start time left from then
    // would pass for one set by the activation.
    m_clock.Advance(7);
    EXPECT_TRUE(m_recorder.RecordTick(1, 0, 99));
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), static_cast<std::int32_t>(START + 7));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 1);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 0), 99.0);
    EXPECT_EQ(m_store.State(CURVE_CHARGE, 0), SAMPLE_CURRENT);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 1), 99.1);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 30), 200.0) << "150 + 99 is limited";
    EXPECT_EQ(m_store.State(CURVE_CHARGE, 30), SAMPLE_EMPTY);
}

TEST_F(Recorder, FillsAGapOnTheLineToTheCurrentValue)
{
    // The last sample is 40 at index 9 and the present is index 13, four steps on. The line rises
    // by (44 - 40) / 4 = 1 a minute and meets the current value at the present minute.
    PrepareActive(CURVE_CHARGE, 10, 40.0, 13);
    EXPECT_TRUE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 44));
    const double expected[] = {41, 42, 43, 44};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 10 + i), expected[i]) << 10 + i;
        EXPECT_EQ(m_store.State(CURVE_CHARGE, 10 + i), SAMPLE_CURRENT);
    }
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 14);
    EXPECT_EQ(m_store.State(CURVE_CHARGE, 14), SAMPLE_EMPTY);
}

TEST_F(Recorder, AGapAfterTheLargestValuesIsFilledWithFiniteOnes)
{
    // (44 - last) * k overflows from k = 2 on; the points are found all the same. At
    // this scale 44 lies below a double's precision, so the line ends at 0.
    constexpr double MAX = std::numeric_limits<double>::max();
    struct Case {
        double last;
        double expected[4];
    };
    const Case cases[] = {
        {-MAX, {-0.75 * MAX, -0.5 * MAX, -0.25 * MAX, 0.0}},
        {MAX, {0.75 * MAX, 0.5 * MAX, 0.25 * MAX, 0.0}},
    };
    for (const Case& c : cases) {
        // Needed for each case: after the first, the write position stands at 14 while the present
        // minute is 13, so nothing would be due.
        PrepareActive(CURVE_CHARGE, 10, c.last, 13);
        EXPECT_TRUE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 44));
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 10 + i), c.expected[i])
                << c.last << " at " << 10 + i;
        }
        EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 14);
    }
}

TEST_F(Recorder, EveryGapWriteOnAStoredSamplePullsTheRestAgain)
{
    // Stored curve v[i] = i from 10 on: the first write pulls by 44 - 10 = 34, each
    // later one by 44 - 45 = -1, so the rest ends at i + 31; values pushed beyond 200
    // are emptied and stay empty when later shifts bring them back in range.
    PrepareActive(CURVE_CHARGE, 10, 40.0, 13);
    for (int i = 10; i < SAMPLES_PER_CURVE; ++i) {
        m_store.SetValue(CURVE_CHARGE, i, i);
        m_store.SetState(CURVE_CHARGE, i, i % 2 == 0 ? SAMPLE_PROJECTED : SAMPLE_OLDER);
    }
    m_store.SetState(CURVE_CHARGE, 20, SAMPLE_SPARE);  // breaks every window: no extrapolation
    EXPECT_TRUE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 44));
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 13), 44.0);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 14), 45.0);
    EXPECT_EQ(m_store.State(CURVE_CHARGE, 14), SAMPLE_PROJECTED);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 166), 197.0) << "exactly 200 after the first pull";
    EXPECT_EQ(m_store.State(CURVE_CHARGE, 166), SAMPLE_PROJECTED);
    // The next sample, 167, shows that a pull is measured from the current value 44 and not from
    // the line's 41. It goes to 167 + 34 = 201, is cut to 200 and emptied, then drops by 1 three
    // times to 197. A pull of 41 - 10 = 31 would have given 198 and no emptying.
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 167), 197.0) << "limited to 200, then moved";
    EXPECT_EQ(m_store.State(CURVE_CHARGE, 167), SAMPLE_EMPTY);
}

TEST_F(Recorder, WritesEachMinuteOnce)
{
    EXPECT_TRUE(m_recorder.RecordTick(0, 1, 60));  // writes index 50
    // Minute 50 covers these 59 ticks. The percent has already changed, yet the value first
    // written for a minute stands; the 60th second opens minute 51, which takes 100 - 59 = 41.
    for (int tick = 1; tick < 60; ++tick) {
        m_clock.Advance(1);
        EXPECT_FALSE(m_recorder.RecordTick(0, 1, 59)) << tick;
    }
    m_clock.Advance(1);
    EXPECT_TRUE(m_recorder.RecordTick(0, 1, 59));
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 51), 41.0);
    EXPECT_EQ(m_store.WritePos(CURVE_DISCHARGE), 52);
}

TEST_F(Recorder, OneMissingTickKeepsTheRecordingPeriod)
{
    ASSERT_TRUE(m_recorder.RecordTick(1, 0, 50));
    m_clock.Advance(60);
    ASSERT_TRUE(m_recorder.RecordTick(1, 0, 51));
    const std::int32_t start = m_store.StartTime(CURVE_CHARGE);
    // From here to the new activation the ticks are one second apart and stay within the minute
    // last written. A false result therefore says only that no sample was due, and the active flag
    // has to be checked separately.
    m_clock.Advance(1);
    EXPECT_FALSE(m_recorder.RecordTick(0, 0, 51));
    EXPECT_EQ(m_store.Active(CURVE_CHARGE), 1) << "one tick of grace";
    m_clock.Advance(1);
    EXPECT_FALSE(m_recorder.RecordTick(1, 0, 51)) << "no new activation";
    EXPECT_EQ(m_store.StartTime(CURVE_CHARGE), start);
    EXPECT_EQ(Count(CURVE_CHARGE, SAMPLE_CURRENT), 2);

    // The condition was back on the tick before, so the grace is whole again: this miss counts as
    // a first one, and it takes another directly after it to end the period.
    m_clock.Advance(1);
    m_recorder.RecordTick(0, 0, 51);
    EXPECT_EQ(m_store.Active(CURVE_CHARGE), 1);
    m_clock.Advance(1);
    EXPECT_FALSE(m_recorder.RecordTick(0, 0, 51));
    EXPECT_EQ(m_store.Active(CURVE_CHARGE), 0) << "the second tick without the condition ends it";
    EXPECT_EQ(Count(CURVE_CHARGE, SAMPLE_CURRENT), 2) << "ending changes nothing else";

    m_clock.Advance(1);
    EXPECT_TRUE(m_recorder.RecordTick(1, 0, 52)) << "a new activation";
    EXPECT_EQ(Count(CURVE_CHARGE, SAMPLE_OLDER), 2) << "the earlier period's samples turn older";
    EXPECT_EQ(Count(CURVE_CHARGE, SAMPLE_CURRENT), 1);
}

TEST_F(Recorder, FirstCallActivatesAtOnceAndBothCurvesCanRecord)
{
    // The tick of grace applies to ending a period, not to starting one. With both conditions set,
    // each curve finds its own place, for 30 on charge and 100 - 30 = 70 on discharge.
    EXPECT_TRUE(m_recorder.RecordTick(1, 1, 30));
    EXPECT_EQ(m_store.Active(CURVE_CHARGE), 1);
    EXPECT_EQ(m_store.Active(CURVE_DISCHARGE), 1);
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 61);     // 0.5 * 60 = 30
    EXPECT_EQ(m_store.WritePos(CURVE_DISCHARGE), 89);  // 0.8 * 88 = 70.4 is the first >= 70
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 88), 70.0);
}

TEST_F(Recorder, AFullCurveRecordsNothing)
{
    // Write position 240 marks a full curve. Minute 300 lies past the last index, 239, so there is
    // nowhere to write, and the last sample must not be overwritten instead.
    PrepareActive(CURVE_CHARGE, SAMPLES_PER_CURVE, 80.0, 300);
    EXPECT_FALSE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 90));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), SAMPLES_PER_CURVE);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 239), 80.0);
}

TEST_F(Recorder, TheClockGoingBackwardsWritesNothingUntilItCatchesUp)
{
    PrepareActive(CURVE_CHARGE, 10, 40.0, 10);
    ASSERT_TRUE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 41));  // index 10
    // The start was 600 seconds back. The clock now shows 300 seconds since then, minute 5, and
    // next 659, which is still minute 10; at 660 minute 11 is due. This works because the start
    // time is not moved to follow the clock.
    m_clock.Advance(-300);
    EXPECT_FALSE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 42));
    m_clock.Advance(299 + 60);  // minute 10 again: still below the write position 11
    EXPECT_FALSE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 42));
    m_clock.Advance(1);
    EXPECT_TRUE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 42));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 12);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 11), 42.0);
}

TEST_F(Recorder, ALargeForwardJumpFillsToTheEndOnly)
{
    // A falling line, so that the time alignment leaves the filled samples in place.
    PrepareActive(CURVE_CHARGE, 10, 90.0, 1000);
    // The present minute is 1000, but writing stops at index 239 and leaves the write position at
    // 240, the mark of a full curve.
    EXPECT_TRUE(m_recorder.RecordCurve(CURVE_CHARGE, 1, 40));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), SAMPLES_PER_CURVE);
    // gap = 990: the line still divides by 991, so index 239 (k = 230) stops short of 40.
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 239), 90.0 - 50.0 * 230 / 991);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 10), 90.0 - 50.0 / 991);
}

TEST_F(Recorder, MinutesAreCountedAcrossTheThirtyTwoBitWrap)
{
    m_clock.Set((std::int64_t{1} << 31) - 30);
    ASSERT_TRUE(m_recorder.RecordTick(1, 0, 0));  // index 0
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 1);
    // The present time no longer fits a signed 32-bit number, while the stored start still does.
    // The difference has to come out as 150 seconds, minute 2, so that indices 1 and 2 are filled
    // on the line from 0 to 2.
    m_clock.Advance(150);  // 2^31 + 120
    EXPECT_TRUE(m_recorder.RecordTick(1, 0, 2));
    EXPECT_EQ(m_store.WritePos(CURVE_CHARGE), 3);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 1), 1.0);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_CHARGE, 2), 2.0);
}

TEST_F(Recorder, HoldTickKeepsActiveCurvesAndRecordsAnEmptyBattery)
{
    ASSERT_TRUE(m_recorder.RecordTick(0, 1, 60));
    m_clock.Advance(60);
    // HoldTick records as if the percent were 0, so the active discharge curve takes 100 - 0 =
    // 100. It does not activate the charge curve. Two ticks of RecordTick with both conditions 0
    // would have ended the discharge period instead.
    EXPECT_TRUE(m_recorder.HoldTick());
    EXPECT_EQ(m_store.Active(CURVE_DISCHARGE), 1);
    EXPECT_EQ(m_store.Active(CURVE_CHARGE), 0);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 51), 100.0);
    m_clock.Advance(1);
    EXPECT_FALSE(m_recorder.HoldTick());
    EXPECT_EQ(m_store.Active(CURVE_DISCHARGE), 1) << "held ticks never end the period";
}

TEST_F(Recorder, AnUnknownPercentIsTakenInEightBits)
{
    // 100 - 255 in 8 bits is 101 on the discharge curve.
    PrepareActive(CURVE_DISCHARGE, 10, 40.0, 10);
    m_store.SetActive(CURVE_CHARGE, 0);
    // 100 - 255 is -155, and adding 256 gives 101. The sample is stored like that, above 100 but
    // below the limit of 200 for shifted values.
    m_recorder.RecordTick(0, 1, 255);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 10), 101.0);
}

TEST_F(Recorder, ClearDuringARecordingStartsANewPeriodOnTheNextTick)
{
    ASSERT_TRUE(m_recorder.RecordTick(0, 1, 60));
    m_clock.Advance(60);
    ASSERT_TRUE(m_recorder.RecordTick(0, 1, 59));
    m_clock.Advance(30);
    // The reset clears the active flag while the discharge condition goes on. That is enough for
    // the next tick to activate the curve, although no tick without the condition came between.
    m_store.ResetToDefaults();
    // This sample was measured as 41 a moment ago; 40.8 is the default 0.8 * 51 again.
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 51), 40.8);
    EXPECT_EQ(Count(CURVE_DISCHARGE, SAMPLE_PROJECTED), SAMPLES_PER_CURVE);

    m_clock.Advance(1);
    EXPECT_TRUE(m_recorder.RecordTick(0, 1, 58)) << "the curve is activated again";
    // 42 is first reached at 0.8 * 53 = 42.4.
    EXPECT_EQ(m_store.StartTime(CURVE_DISCHARGE), static_cast<std::int32_t>(START + 91 - 53 * 60));
    EXPECT_EQ(m_store.WritePos(CURVE_DISCHARGE), 54);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 53), 42.0);
    EXPECT_DOUBLE_EQ(m_store.Value(CURVE_DISCHARGE, 54), 42.8) << "43.2 pulled by 42 - 42.4";
}

}  // namespace

}  // namespace voltrace
