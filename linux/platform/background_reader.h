// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/power_reading.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace voltrace {

// Runs a power reading on a worker thread and keeps its latest result, so that a slow
// file read (some firmware answers battery queries only after tens of milliseconds)
// never holds the window's thread. One read at a time; requests made while one runs
// are folded into it.
class CBackgroundReader {
public:
    using ReadFunction = std::function<std::optional<PowerReading>()>;
    using Clock = std::chrono::steady_clock;

    explicit CBackgroundReader(ReadFunction read);
    ~CBackgroundReader();
    CBackgroundReader(const CBackgroundReader&) = delete;
    CBackgroundReader& operator=(const CBackgroundReader&) = delete;

    // Starts a read unless one is already running; returns at once.
    void Request();
    // The result of the last read if it finished no longer ago than maxAge. A read
    // that said nothing counts as a result and clears the one before.
    std::optional<PowerReading> Latest(Clock::duration maxAge) const;

private:
    void Run();

    ReadFunction m_read;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_requested = false;
    bool m_stopping = false;
    std::optional<PowerReading> m_latest;
    Clock::time_point m_latestTime;
    std::thread m_worker;  // started by the first request
};

}  // namespace voltrace
