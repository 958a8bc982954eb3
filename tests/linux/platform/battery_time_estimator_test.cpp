// SPDX-License-Identifier: MIT
#include "tests/support/fake_clock.h"
#include "linux/platform/power_mapping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voltrace {

namespace {

PowerReading Discharging(double rateW, double energyWh = 50.0, double fullWh = 60.0)
{
    PowerReading reading;
    reading.line = LineState::Offline;
    reading.battery = BatteryPresence::Present;
    reading.state = ChargeState::Discharging;
    reading.percent = energyWh / fullWh * 100.0;
    reading.energyWh = energyWh;
    reading.energyFullWh = fullWh;
    reading.rateW = rateW;
    return reading;
}

PowerReading Charging()
{
    PowerReading reading = Discharging(20.0);
    reading.line = LineState::Online;
    reading.state = ChargeState::Charging;
    return reading;
}

class EstimatorTest : public testing::Test {
protected:
    // One read a second for the given number of seconds; returns the last result.
    BatteryTimes Tick(const PowerReading& reading, int seconds = 1)
    {
        BatteryTimes times;
        for (int i = 0; i < seconds; ++i) {
            clock.Advance(1);
            times = estimator.Update(reading);
        }
        return times;
    }

    FakeClock clock;
    CBatteryTimeEstimator estimator{clock};
};

TEST_F(EstimatorTest, SteadyRateGivesEnergyOverRate)
{
    const BatteryTimes times = Tick(Discharging(10.0), 5);
    EXPECT_EQ(times.lifeTime, 18000);      // 50 Wh at 10 W
    EXPECT_EQ(times.fullLifeTime, 21600);  // 60 Wh at 10 W
}

TEST_F(EstimatorTest, ShortSpikeBarelyMovesTheTime)
{
    Tick(Discharging(10.0), 60);
    const BatteryTimes spiked = Tick(Discharging(100.0), 2);
    // Two seconds of ten times the load move a three-minute average by about 10 %.
    EXPECT_GT(spiked.lifeTime, 16000);
    EXPECT_LT(spiked.lifeTime, 17000);
    const BatteryTimes after = Tick(Discharging(10.0), 1200);
    EXPECT_NEAR(after.lifeTime, 18000, 5);
}

TEST_F(EstimatorTest, FollowsALastingChangeWithTheAverageTimeConstant)
{
    Tick(Discharging(10.0), 10);
    const BatteryTimes times = Tick(Discharging(20.0), static_cast<int>(RATE_AVERAGE_SECONDS));
    const double expectedRate = 20.0 - 10.0 * std::exp(-1.0);
    EXPECT_NEAR(times.lifeTime, 50.0 / expectedRate * 3600.0, 2.0);
    EXPECT_NEAR(Tick(Discharging(20.0), 3000).lifeTime, 9000, 2);
}

TEST_F(EstimatorTest, IrregularIntervalsWeighByElapsedTime)
{
    Tick(Discharging(10.0));
    clock.Advance(9);  // a slow tick: nine seconds at once, within the read gap
    const BatteryTimes times = estimator.Update(Discharging(20.0));
    const double expectedRate = 10.0 + 10.0 * (1.0 - std::exp(-9.0 / RATE_AVERAGE_SECONDS));
    EXPECT_NEAR(times.lifeTime, 50.0 / expectedRate * 3600.0, 1.0);
}

// The weights must be the very numbers the C library's exp gives while the program
// runs, whatever the gap, so that the times shown do not depend on a weight being
// folded by the compiler. The time constant is read through a volatile so that the
// compiler cannot fold these calls either.
TEST(RateAverageWeightTest, EqualsTheRunTimeExpForEveryGap)
{
    volatile double timeConstant = RATE_AVERAGE_SECONDS;
    for (const std::int64_t dt : {0, 1, 2, 3, 5, 9, 10, 11, 12, 60, 180, 3600}) {
        const double runTime = 1.0 - std::exp(-static_cast<double>(dt) / timeConstant);
        EXPECT_EQ(RateAverageWeight(dt), runTime) << "a gap of " << dt << " s";
    }
}

TEST_F(EstimatorTest, ReadingsWithoutARateKeepTheAverage)
{
    Tick(Discharging(10.0), 5);
    PowerReading noRate = Discharging(10.0);
    noRate.rateW.reset();
    EXPECT_EQ(Tick(noRate, 30).lifeTime, 18000);
    EXPECT_EQ(Tick(Discharging(0.0), 30).lifeTime, 18000);  // UPower's "no rate"
}

TEST_F(EstimatorTest, NoRateEverIsUnknown)
{
    PowerReading noRate = Discharging(10.0);
    noRate.rateW.reset();
    const BatteryTimes times = Tick(noRate, 5);
    EXPECT_EQ(times.lifeTime, -1);
    EXPECT_EQ(times.fullLifeTime, -1);
}

TEST_F(EstimatorTest, UnbelievableEstimatesAreUnknown)
{
    struct Case {
        double rateW, energyWh, fullWh;
        int life, fullLife;
    };
    const Case cases[] = {
        {0.09, 1.0, 2.0, -1, -1},         // below the smallest believable rate
        {0.1, 0.48, 0.48, 17280, 17280},  // at it
        {1.0, 48.0, 49.0, 172800, -1},    // 48 h exactly is believed, beyond is not
        {10.0, 50.0, 0.0, 18000, -1},     // a battery that reports no full capacity
        {10.0, 0.0, 60.0, 0, 21600},      // empty
    };
    for (const Case& c : cases) {
        FakeClock fresh;
        CBatteryTimeEstimator estimator(fresh);
        const BatteryTimes times = estimator.Update(Discharging(c.rateW, c.energyWh, c.fullWh));
        EXPECT_EQ(times.lifeTime, c.life) << c.rateW << " W, " << c.energyWh << " Wh";
        EXPECT_EQ(times.fullLifeTime, c.fullLife) << c.rateW << " W, " << c.fullWh << " Wh full";
    }
}

TEST_F(EstimatorTest, WhileChargingOnlyTheTimeToFull)
{
    // 10 Wh missing at 20 W.
    const BatteryTimes times = Tick(Charging(), 60);
    EXPECT_EQ(times.lifeTime, -1);
    EXPECT_EQ(times.fullLifeTime, -1);
    EXPECT_EQ(times.toFullTime, 1800);
    EXPECT_EQ(Tick(Discharging(10.0), 60).toFullTime, -1);
}

TEST_F(EstimatorTest, PluggingInSettlesThenAveragesTheChargeRate)
{
    Tick(Discharging(10.0), 60);
    PowerReading surge = Charging();
    surge.rateW = 60.0;
    EXPECT_EQ(Tick(surge, static_cast<int>(SETTLE_SECONDS)).toFullTime, -1);
    EXPECT_EQ(Tick(Charging()).toFullTime, 1800) << "the discharge rate and the surge left nothing behind";
    PowerReading full = Charging();
    full.state = ChargeState::Full;
    EXPECT_EQ(Tick(full).toFullTime, -1);
}

TEST_F(EstimatorTest, UnpluggingSettlesThenStartsAFreshAverage)
{
    Tick(Charging(), 60);
    // Right after the unplug the hardware reports a surge; it must not leak into the times.
    EXPECT_EQ(Tick(Discharging(50.0), static_cast<int>(SETTLE_SECONDS)).lifeTime, -1);
    EXPECT_EQ(Tick(Discharging(10.0)).lifeTime, 18000);
}

TEST_F(EstimatorTest, LineChangeWhileDischargingSettles)
{
    Tick(Discharging(10.0), 60);
    PowerReading unknownLine = Discharging(10.0);
    unknownLine.line = LineState::Unknown;
    EXPECT_EQ(Tick(unknownLine).lifeTime, -1);
    EXPECT_EQ(Tick(unknownLine, static_cast<int>(SETTLE_SECONDS) - 1).lifeTime, -1);
    EXPECT_EQ(Tick(unknownLine).lifeTime, 18000);
}

TEST_F(EstimatorTest, ResumeSettlesWhicheverWayItIsSeen)
{
    enum class Seen { Signal, ReadGap, ClockBack };
    for (const Seen seen : {Seen::Signal, Seen::ReadGap, Seen::ClockBack}) {
        FakeClock fresh;
        CBatteryTimeEstimator estimator(fresh);
        for (int i = 0; i < 60; ++i) {
            fresh.Advance(1);
            estimator.Update(Discharging(10.0));
        }
        switch (seen) {
        case Seen::Signal:
            estimator.NoteResume();
            fresh.Advance(1);
            break;
        case Seen::ReadGap: fresh.Advance(MAX_READ_GAP_SECONDS + 1); break;
        case Seen::ClockBack: fresh.Advance(-5); break;
        }
        EXPECT_EQ(estimator.Update(Discharging(40.0)).lifeTime, -1) << static_cast<int>(seen);
        for (int i = 1; i < SETTLE_SECONDS; ++i) {
            fresh.Advance(1);
            EXPECT_EQ(estimator.Update(Discharging(40.0)).lifeTime, -1)
                << static_cast<int>(seen) << " at " << i;
        }
        fresh.Advance(1);
        EXPECT_EQ(estimator.Update(Discharging(20.0)).lifeTime, 9000) << static_cast<int>(seen);
    }
}

TEST_F(EstimatorTest, ReadsWithinTheGapDoNotSettle)
{
    Tick(Discharging(10.0), 5);
    clock.Advance(MAX_READ_GAP_SECONDS);
    EXPECT_NE(estimator.Update(Discharging(10.0)).lifeTime, -1);
}

TEST_F(EstimatorTest, ReadsMadeOnChangeKeepTheirTimesAcrossLongGaps)
{
    // A reader that reads when UPower tells of a change: minutes apart, yet awake.
    const bool onChange = false;
    EXPECT_EQ(estimator.Update(Discharging(10.0), onChange).lifeTime, 18000);
    for (const std::int64_t gap : {MAX_READ_GAP_SECONDS + 1, std::int64_t{120}, std::int64_t{3600}}) {
        clock.Advance(gap);
        EXPECT_EQ(estimator.Update(Discharging(10.0), onChange).lifeTime, 18000) << gap << " s later";
    }
    // A wake from sleep is still seen where logind tells it, and so is a clock set back.
    estimator.NoteResume();
    clock.Advance(600);
    EXPECT_EQ(estimator.Update(Discharging(10.0), onChange).lifeTime, -1);
    clock.Advance(SETTLE_SECONDS);
    EXPECT_EQ(estimator.Update(Discharging(10.0), onChange).lifeTime, 18000);
    clock.Advance(-5);
    EXPECT_EQ(estimator.Update(Discharging(10.0), onChange).lifeTime, -1);
}

TEST_F(EstimatorTest, TheSecondsUntilTheTimesSettleCountDownWhileDischarging)
{
    EXPECT_FALSE(estimator.SecondsUntilSettled()) << "no reading yet";
    Tick(Charging(), 5);
    EXPECT_FALSE(estimator.SecondsUntilSettled()) << "charging has no times to wait for";
    estimator.Update(Discharging(10.0));
    EXPECT_EQ(estimator.SecondsUntilSettled(), SETTLE_SECONDS);
    clock.Advance(SETTLE_SECONDS - 1);
    EXPECT_EQ(estimator.SecondsUntilSettled(), 1);
    clock.Advance(1);
    EXPECT_FALSE(estimator.SecondsUntilSettled());
    // The read the countdown asks for gives the times; for a reader that reads on change
    // it is the first one since the countdown began.
    EXPECT_EQ(estimator.Update(Discharging(10.0), false).lifeTime, 18000);
    // Plugged in while the times settle: nothing is waited for any more.
    Tick(Charging());
    estimator.Update(Discharging(10.0));
    ASSERT_TRUE(estimator.SecondsUntilSettled());
    clock.Advance(1);
    estimator.Update(Charging());
    EXPECT_FALSE(estimator.SecondsUntilSettled());
}

}  // namespace

}  // namespace voltrace
