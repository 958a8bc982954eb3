// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/power_reading.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace voltrace {

// Runs a power reading on a worker thread and keeps its latest result, so that no file
// read ever holds the caller's thread: some firmware answers battery queries only after
// seconds, and a read may not return at all. One read at a time; requests made while one
// runs are folded into it.
//
// The worker owns all it uses: the read function, with whatever it holds, and the result
// live in a state shared with it. Destroying the reader tells the worker to end and never
// waits for it: a worker stuck in a read is left there, touches nothing but that state
// when the read returns, and frees it as it ends. The worker runs with every signal
// blocked, so that a termination signal goes to a thread that can act on it, never to
// one held in the kernel by a read.
class CBackgroundReader {
public:
    using ReadFunction = std::function<std::optional<PowerReading>()>;
    using Clock = std::chrono::steady_clock;

    // read runs on the worker only.
    explicit CBackgroundReader(ReadFunction read);
    ~CBackgroundReader();
    CBackgroundReader(const CBackgroundReader&) = delete;
    CBackgroundReader& operator=(const CBackgroundReader&) = delete;

    // Starts a read unless one is already running; returns at once.
    void Request();
    // The result of the last read if it finished no longer ago than maxAge. A read
    // that said nothing counts as a result and clears the one before.
    std::optional<PowerReading> Latest(Clock::duration maxAge) const;
    // How long the read now running has been running; zero while none runs.
    Clock::duration RunningFor() const;
    // Blocks until some read has finished, or for at most timeout; returns whether one has.
    bool WaitForFirstRead(Clock::duration timeout) const;

private:
    struct State;
    static void Run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    bool m_workerStarted = false;
};

}  // namespace voltrace
