// SPDX-License-Identifier: MIT
#include "linux/platform/background_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <signal.h>

namespace voltrace {

namespace {

using namespace std::chrono_literals;

// What a read shares with the test. The worker may outlive the reader, so the read
// holds it rather than pointing into the test's frame.
struct ReadControl {
    std::atomic<bool> release{false};
    std::atomic<int> reads{0};
    std::atomic<bool> fail{false};
    std::atomic<bool> signalsBlocked{false};
};

CBackgroundReader::ReadFunction ControlledRead(const std::shared_ptr<ReadControl>& control)
{
    return [control]() -> std::optional<PowerReading> {
        ++control->reads;
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        control->signalsBlocked = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1 &&
                                  sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGUSR1) == 1;
        while (!control->release) {
            std::this_thread::sleep_for(1ms);
        }
        if (control->fail) {
            return std::nullopt;
        }
        PowerReading reading;
        reading.percent = 42.0;
        return reading;
    };
}

// Waits (up to a generous limit) until the reader has a result.
std::optional<PowerReading> WaitForResult(const CBackgroundReader& reader)
{
    for (int i = 0; i < 500; ++i) {
        if (std::optional<PowerReading> reading = reader.Latest(10s)) {
            return reading;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// Waits until the reader's worker is in a read.
bool WaitForRunningRead(const CBackgroundReader& reader)
{
    for (int i = 0; i < 500 && reader.RunningFor() == CBackgroundReader::Clock::duration::zero(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    return reader.RunningFor() > CBackgroundReader::Clock::duration::zero();
}

TEST(BackgroundReader, SlowReadDoesNotHoldTheCaller)
{
    const auto control = std::make_shared<ReadControl>();
    CBackgroundReader reader(ControlledRead(control));

    reader.Request();
    ASSERT_TRUE(WaitForRunningRead(reader));
    // While the first read hangs, further requests return at once and start nothing new.
    for (int i = 0; i < 5; ++i) {
        reader.Request();
    }
    EXPECT_FALSE(reader.Latest(10s));
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(reader.RunningFor(), 20ms);
    control->release = true;

    const std::optional<PowerReading> reading = WaitForResult(reader);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->percent, 42.0);
    // The requests made during the hang fold into one more read at most.
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(control->reads.load(), 2);
    EXPECT_EQ(reader.RunningFor(), CBackgroundReader::Clock::duration::zero());
}

TEST(BackgroundReader, OldResultsExpire)
{
    CBackgroundReader reader([] { return std::optional<PowerReading>(PowerReading{}); });
    reader.Request();
    ASSERT_TRUE(WaitForResult(reader));
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(reader.Latest(5ms));
}

TEST(BackgroundReader, AReadThatSaysNothingReplacesTheLastResult)
{
    const auto control = std::make_shared<ReadControl>();
    control->release = true;
    CBackgroundReader reader(ControlledRead(control));
    reader.Request();
    ASSERT_TRUE(WaitForResult(reader));
    control->fail = true;
    const int before = control->reads;
    reader.Request();
    for (int i = 0; i < 500 && control->reads == before; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(reader.Latest(10s));
}

TEST(BackgroundReader, WaitingForTheFirstReadEndsWhenItReturnsOrTheTimeIsUp)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "a read that says nothing" : "a read with a result");
        const auto control = std::make_shared<ReadControl>();
        control->fail = fail;
        CBackgroundReader reader(ControlledRead(control));
        EXPECT_FALSE(reader.WaitForFirstRead(0ms)) << "no read was asked for";
        reader.Request();
        ASSERT_TRUE(WaitForRunningRead(reader));
        const auto started = CBackgroundReader::Clock::now();
        EXPECT_FALSE(reader.WaitForFirstRead(30ms));
        EXPECT_GE(CBackgroundReader::Clock::now() - started, 30ms);

        std::thread release([&control] {
            std::this_thread::sleep_for(20ms);
            control->release = true;
        });
        EXPECT_TRUE(reader.WaitForFirstRead(10s));
        release.join();
        EXPECT_EQ(reader.Latest(10s).has_value(), !fail);
        // Once a read has returned, the wait returns at once, also while another runs.
        control->release = false;
        reader.Request();
        EXPECT_TRUE(reader.WaitForFirstRead(0ms));
        control->release = true;
    }
}

// A termination signal sent to the process must reach a thread that can act on it: one
// held in a read would take it only when the read returns.
TEST(BackgroundReader, TheWorkerTakesNoSignalsAndTheCallersMaskIsKept)
{
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    const auto control = std::make_shared<ReadControl>();
    control->release = true;
    CBackgroundReader reader(ControlledRead(control));
    reader.Request();
    ASSERT_TRUE(WaitForResult(reader));
    EXPECT_TRUE(control->signalsBlocked);

    sigset_t after;
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
        EXPECT_EQ(sigismember(&after, signalNumber), sigismember(&before, signalNumber)) << signalNumber;
    }
}

// Destroyed while its read hangs, the reader returns at once; the read keeps what it
// holds until it returns, and the worker lets go of it then.
TEST(BackgroundReader, DestroyedDuringAHangingReadItNeverWaitsForIt)
{
    auto control = std::make_shared<ReadControl>();
    const std::weak_ptr<ReadControl> watched = control;
    auto reader = std::make_unique<CBackgroundReader>(ControlledRead(control));
    reader->Request();
    ASSERT_TRUE(WaitForRunningRead(*reader));

    const auto start = std::chrono::steady_clock::now();
    reader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50ms);
    ReadControl* const held = control.get();
    control.reset();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(watched.expired());

    held->release = true;
    for (int i = 0; i < 500 && !watched.expired(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(watched.expired());
}

}  // namespace

}  // namespace voltrace
