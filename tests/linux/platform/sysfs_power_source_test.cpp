// SPDX-License-Identifier: MIT
#include "linux/platform/sysfs_power_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace voltrace {

namespace {

using namespace std::chrono_literals;

// Short, so that a reading outlives it within a test.
constexpr auto TEST_MAX_AGE = 300ms;
// Far more than any read of the caller's own may take: a tick that waits for the
// firmware takes longer than this.
constexpr auto AT_ONCE = 50ms;

// A power_supply tree as the source sees it: a read that gives the present percentage,
// counts where it ran, and can be held until the test lets it go. Shared with the read
// function, as the source's real files are.
class FakeFirmware {
public:
    std::optional<PowerReading> Read()
    {
        if (std::this_thread::get_id() == m_tickThread) {
            ++m_readsOnTick;
        } else {
            ++m_readsOnThread;
        }
        {
            std::unique_lock lock(m_mutex);
            // Bounded, so that a faulty source that reads on the tick fails the test
            // instead of hanging it.
            m_released.wait_for(lock, 10s, [this] { return !m_held; });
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
    // Told under the lock: the read it lets go may free this firmware as soon as it has it.
    void Release()
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_released.notify_all();
    }

    const std::thread::id m_tickThread = std::this_thread::get_id();
    std::atomic<double> m_percent{50.0};
    std::atomic<int> m_readsOnTick{0};
    std::atomic<int> m_readsOnThread{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
};

CSysfsPowerSource::ReadFunction ReadOf(const std::shared_ptr<FakeFirmware>& firmware)
{
    return [firmware] { return firmware->Read(); };
}

// One status tick: the reading, and how long the tick waited for it.
struct TickResult {
    std::optional<PowerReading> reading;
    std::chrono::steady_clock::duration took;
};

TickResult Tick(CSysfsPowerSource& source)
{
    const auto start = std::chrono::steady_clock::now();
    std::optional<PowerReading> reading = source.Read();
    const auto took = std::chrono::steady_clock::now() - start;
    std::this_thread::sleep_for(20ms);  // the worker's time between two ticks
    return {reading, took};
}

// Ticks until the tick's reading has the percentage (or gives up after many).
bool TickUntilPercent(CSysfsPowerSource& source, double percent)
{
    for (int i = 0; i < 200; ++i) {
        if (Tick(source).reading.value_or(PowerReading{}).percent == percent) {
            return true;
        }
    }
    return false;
}

TEST(SysfsPowerSource, EveryReadRunsOffTheTicksThreadAndTheTicksFollowTheFirmware)
{
    const auto firmware = std::make_shared<FakeFirmware>();
    CSysfsPowerSource source(ReadOf(firmware), TEST_MAX_AGE);
    source.Prepare();
    ASSERT_TRUE(TickUntilPercent(source, 50.0));
    for (const double percent : {48.0, 47.0, 47.0, 30.0}) {
        firmware->m_percent = percent;
        // The tick takes the last reading finished: the one it asked for in the tick before.
        Tick(source);
        EXPECT_EQ(Tick(source).reading.value_or(PowerReading{}).percent, percent);
    }
    EXPECT_EQ(firmware->m_readsOnTick, 0);
    EXPECT_GE(firmware->m_readsOnThread, 8);
}

// A read that does not return: the ticks go on at once, keep the last reading until it is
// MAX_AGE old and then have none, as after a failed read; once the read returns, the
// readings come back.
TEST(SysfsPowerSource, AHeldReadHoldsNoTickAndFailsTheTicksPastItsDeadline)
{
    const auto firmware = std::make_shared<FakeFirmware>();
    CSysfsPowerSource source(ReadOf(firmware), TEST_MAX_AGE);
    source.Prepare();
    ASSERT_TRUE(TickUntilPercent(source, 50.0));

    firmware->Hold();
    firmware->m_percent = 40.0;
    Tick(source);  // the read this tick asks for is held
    const auto heldFrom = std::chrono::steady_clock::now();
    bool sawFailure = false;
    while (std::chrono::steady_clock::now() - heldFrom < 3 * TEST_MAX_AGE) {
        const auto tickStart = std::chrono::steady_clock::now();
        const TickResult tick = Tick(source);
        EXPECT_LT(tick.took, AT_ONCE);
        if (tick.reading) {
            EXPECT_EQ(tick.reading->percent, 50.0);  // the last reading, never a made-up one
            EXPECT_LT(tickStart - heldFrom, TEST_MAX_AGE + AT_ONCE);
        } else {
            sawFailure = true;
            EXPECT_GT(tickStart - heldFrom, TEST_MAX_AGE - AT_ONCE);
        }
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_FALSE(Tick(source).reading);

    firmware->Release();
    EXPECT_TRUE(TickUntilPercent(source, 40.0));
    EXPECT_EQ(firmware->m_readsOnTick, 0);
}

TEST(SysfsPowerSource, AReadHeldFromTheStartLeavesEveryTickWithoutAReadingAtOnce)
{
    const auto firmware = std::make_shared<FakeFirmware>();
    firmware->Hold();
    CSysfsPowerSource source(ReadOf(firmware), TEST_MAX_AGE);
    source.Prepare();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 2 * TEST_MAX_AGE) {
        const TickResult tick = Tick(source);
        EXPECT_FALSE(tick.reading);
        EXPECT_LT(tick.took, AT_ONCE);
    }
    firmware->Release();
    EXPECT_TRUE(TickUntilPercent(source, 50.0));
    EXPECT_EQ(firmware->m_readsOnTick, 0);
}

// The window's end while the firmware holds a read: the source goes at once; the read
// keeps what it owns until it returns, and lets it go then.
TEST(SysfsPowerSource, DestroyedDuringAHeldReadItEndsAtOnceAndTheReadLetsGoOfItsFilesAfter)
{
    auto firmware = std::make_shared<FakeFirmware>();
    const std::weak_ptr<FakeFirmware> watched = firmware;
    auto source = std::make_unique<CSysfsPowerSource>(ReadOf(firmware), TEST_MAX_AGE);
    source->Prepare();
    ASSERT_TRUE(TickUntilPercent(*source, 50.0));
    firmware->Hold();
    const int readsBefore = firmware->m_readsOnThread;
    source->Read();
    for (int i = 0; i < 200 && firmware->m_readsOnThread == readsBefore; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_GT(firmware->m_readsOnThread, readsBefore);  // a read begun after the hold: held

    const auto start = std::chrono::steady_clock::now();
    source.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, AT_ONCE);
    FakeFirmware* const held = firmware.get();
    firmware.reset();
    EXPECT_FALSE(watched.expired());  // the held read still has it

    held->Release();
    for (int i = 0; i < 200 && !watched.expired(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(watched.expired());
}

}  // namespace

}  // namespace voltrace
