// SPDX-License-Identifier: MIT
#include "linux/platform/background_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace voltrace {

namespace {

using namespace std::chrono_literals;

// Waits (up to a generous limit) until the reader has a result.
std::optional<PowerReading> WaitForResult(const CBackgroundReader& reader)
{
    for (int i = 0; i < 500; ++i) {
        if (std::optional<PowerReading> reading = reader.Latest(10s))
            return reading;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(BackgroundReader, SlowReadDoesNotHoldTheCaller)
{
    std::atomic<bool> release{false};
    std::atomic<int> reads{0};
    CBackgroundReader reader([&] {
        ++reads;
        while (!release)
            std::this_thread::sleep_for(1ms);
        PowerReading reading;
        reading.percent = 42.0;
        return std::optional<PowerReading>(reading);
    });

    reader.Request();
    // While the first read hangs, further requests return at once and start nothing new.
    for (int i = 0; i < 5; ++i)
        reader.Request();
    EXPECT_FALSE(reader.Latest(10s));
    release = true;

    const std::optional<PowerReading> reading = WaitForResult(reader);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->percent, 42.0);
    // The requests made during the hang fold into one more read at most.
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(reads.load(), 2);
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
    std::atomic<bool> fail{false};
    std::atomic<int> reads{0};
    CBackgroundReader reader([&]() -> std::optional<PowerReading> {
        ++reads;
        if (fail)
            return std::nullopt;
        return PowerReading{};
    });
    reader.Request();
    ASSERT_TRUE(WaitForResult(reader));
    fail = true;
    const int before = reads;
    reader.Request();
    for (int i = 0; i < 500 && reads == before; ++i)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(reader.Latest(10s));
}

}  // namespace

}  // namespace voltrace
