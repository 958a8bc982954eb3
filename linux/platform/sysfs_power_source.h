// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/background_reader.h"
#include "linux/platform/power_reading.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace voltrace {

// Reads the power_supply tree for the status tick without ever making it wait long.
//
// A tree whose reads are quick (the usual case: a few preads of files kept open) is read
// on the tick itself, so the program wakes once a second. A read that takes longer than
// SLOW_READ (firmware that answers battery queries slowly) moves reading to the worker
// thread of CBackgroundReader, where the tick asks for a new reading and takes the last
// one finished. Reading starts on the thread, and comes back to the tick once the thread
// has seen enough quick reads in a row: a few the first time, twice as many after each
// slow read on the tick, so firmware that is slow now and then does not keep stalling it.
class CSysfsPowerSource {
public:
    using ReadFunction = std::function<std::optional<PowerReading>()>;
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration SLOW_READ = std::chrono::milliseconds(4);
    // A reading from the thread older than this no longer stands for the present.
    static constexpr Clock::duration MAX_AGE = std::chrono::seconds(3);
    static constexpr int FIRST_QUICK_READS = 2;
    static constexpr int MAX_QUICK_READS = 3600;

    // read is called on one thread at a time: the caller's or the worker's.
    explicit CSysfsPowerSource(ReadFunction read);
    CSysfsPowerSource(const CSysfsPowerSource&) = delete;
    CSysfsPowerSource& operator=(const CSysfsPowerSource&) = delete;

    // Starts a first reading on the thread, so that the first tick has one.
    void Prepare();
    // The reading for this tick; returns at once unless a read on the tick turns slow.
    std::optional<PowerReading> Read();
    // Whether the next Read reads on the thread rather than on the tick.
    bool ReadingOnThread() const { return !m_onTick; }

private:
    // Reads into m_lastRead with m_readLock held; true when the read was slow.
    bool TimedRead();
    std::optional<PowerReading> LatestFromThread() const;

    ReadFunction m_read;
    std::mutex m_readLock;                   // one read at a time, on the tick or on the thread
    std::optional<PowerReading> m_lastRead;  // guarded by m_readLock
    std::atomic<int> m_quickThreadReads{0};  // quick reads on the thread since the last slow one
    // Used on the caller's thread only.
    int m_quickReadsWanted = FIRST_QUICK_READS;
    bool m_onTick = false;
    std::optional<PowerReading> m_tickReading;
    Clock::time_point m_tickReadingTime;
    CBackgroundReader m_thread;  // last: its worker uses the members above
};

}  // namespace voltrace
