// SPDX-License-Identifier: MIT
#include "linux/platform/sysfs_power_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace voltrace {

namespace {

using namespace std::chrono_literals;

// A power_supply tree as the source sees it: a read that gives the present percentage,
// counts where it ran, and can be made slow (firmware that answers after a while) or be
// held until the test lets it go.
class FakeFirmware {
public:
    std::optional<PowerReading> Read()
    {
        if (std::this_thread::get_id() == m_tickThread)
            ++m_readsOnTick;
        else
            ++m_readsOnThread;
        if (m_slow)
            std::this_thread::sleep_for(2 * CSysfsPowerSource::SLOW_READ);
        {
            std::unique_lock lock(m_mutex);
            // Bounded, so that a faulty source that reads on the tick fails the test
            // instead of hanging it.
            m_released.wait_for(lock, 5s, [this] { return !m_held; });
        }
        PowerReading reading;
        reading.percent = m_percent.load();
        return reading;
    }

    void Hold()
    {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

    const std::thread::id m_tickThread = std::this_thread::get_id();
    std::atomic<bool> m_slow{false};
    std::atomic<double> m_percent{50.0};
    std::atomic<int> m_readsOnTick{0};
    std::atomic<int> m_readsOnThread{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
};

// One status tick: the reading, after the worker has had the time a second gives it.
std::optional<PowerReading> Tick(CSysfsPowerSource& source)
{
    std::optional<PowerReading> reading = source.Read();
    std::this_thread::sleep_for(20ms);
    return reading;
}

// Ticks until reading has come to the tick (or gives up after many).
void TickUntilReadingOnTick(CSysfsPowerSource& source)
{
    for (int i = 0; i < 200 && source.ReadingOnThread(); ++i)
        Tick(source);
}

TEST(SysfsPowerSource, QuickReadsComeToTheTickSoThatNoThreadWakes)
{
    FakeFirmware firmware;
    CSysfsPowerSource source([&] { return firmware.Read(); });
    source.Prepare();
    EXPECT_TRUE(source.ReadingOnThread());  // until the firmware has shown it is quick
    TickUntilReadingOnTick(source);
    ASSERT_FALSE(source.ReadingOnThread());

    const int threadReads = firmware.m_readsOnThread;
    const int tickReads = firmware.m_readsOnTick;
    firmware.m_percent = 48.0;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Tick(source).value_or(PowerReading{}).percent, 48.0);  // this tick's value
    EXPECT_EQ(firmware.m_readsOnThread, threadReads);
    EXPECT_EQ(firmware.m_readsOnTick, tickReads + 5);
}

TEST(SysfsPowerSource, FirmwareSlowFromTheStartIsNeverReadOnTheTick)
{
    FakeFirmware firmware;
    firmware.m_slow = true;
    CSysfsPowerSource source([&] { return firmware.Read(); });
    source.Prepare();
    for (int i = 0; i < 20; ++i) {
        firmware.m_percent = 60.0 - i;
        Tick(source);
    }
    EXPECT_TRUE(source.ReadingOnThread());
    EXPECT_EQ(firmware.m_readsOnTick, 0);
    EXPECT_GE(firmware.m_readsOnThread, 10);
    EXPECT_LE(Tick(source).value_or(PowerReading{}).percent.value_or(100.0), 45.0);  // current, not the first
}

TEST(SysfsPowerSource, ASlowReadOnTheTickMovesReadingToTheThreadWithoutABlockedTick)
{
    FakeFirmware firmware;
    CSysfsPowerSource source([&] { return firmware.Read(); });
    source.Prepare();
    TickUntilReadingOnTick(source);
    ASSERT_FALSE(source.ReadingOnThread());

    // The firmware turns slow: the one read that finds it out is on the tick; it still
    // gives this tick its value.
    firmware.m_slow = true;
    firmware.m_percent = 47.0;
    EXPECT_EQ(source.Read().value_or(PowerReading{}).percent, 47.0);
    EXPECT_TRUE(source.ReadingOnThread());
    const int tickReads = firmware.m_readsOnTick;

    // From then on the firmware is read on the thread. Held there, it keeps no tick
    // waiting: each one gets the last reading at once (a read on the tick would wait
    // here for the release and be counted).
    std::this_thread::sleep_for(50ms);
    firmware.Hold();
    firmware.m_percent = 46.0;
    for (int i = 0; i < 10; ++i) {
        const std::optional<PowerReading> reading = source.Read();
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->percent, 47.0);
    }
    EXPECT_EQ(firmware.m_readsOnTick, tickReads);
    firmware.Release();

    // The thread's readings follow the firmware.
    for (int i = 0; i < 5; ++i)
        Tick(source);
    EXPECT_EQ(Tick(source).value_or(PowerReading{}).percent, 46.0);
    EXPECT_EQ(firmware.m_readsOnTick, tickReads);
}

TEST(SysfsPowerSource, FirmwareQuickAgainComesBackToTheTickAfterLongerEachTime)
{
    FakeFirmware firmware;
    CSysfsPowerSource source([&] { return firmware.Read(); });
    source.Prepare();
    int previousThreadReads = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TickUntilReadingOnTick(source);
        ASSERT_FALSE(source.ReadingOnThread());
        const int threadReads = firmware.m_readsOnThread - previousThreadReads;
        if (round > 0) {
            EXPECT_GE(threadReads, CSysfsPowerSource::FIRST_QUICK_READS << round);
        }
        // One slow read on the tick, then quick ones again.
        firmware.m_slow = true;
        source.Read();
        firmware.m_slow = false;
        ASSERT_TRUE(source.ReadingOnThread());
        previousThreadReads = firmware.m_readsOnThread;
    }
}

}  // namespace

}  // namespace voltrace
