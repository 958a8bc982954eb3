// SPDX-License-Identifier: MIT
#include "linux/platform/background_reader.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace voltrace {

// Lets a caller ask for a power reading without waiting for it. Request raises a flag and wakes
// the detached thread in Run, which calls the read function with the mutex released and then
// stores the result with its finishing time. Latest, RunningFor and WaitForFirstRead only look at
// this shared state under the same mutex, so they return promptly even while a read hangs.
struct CBackgroundReader::State {
    explicit State(ReadFunction function) : read(std::move(function)) {}

    const ReadFunction read;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable readDone;
    bool anyRead = false;
    // A flag, not a count: three requests made during one read leave it set once, and a single
    // further read follows.
    bool requested = false;
    bool stopping = false;
    std::optional<PowerReading> latest;
    Clock::time_point latestTime;
    std::optional<Clock::time_point> readStarted;  // while a read runs
};

CBackgroundReader::CBackgroundReader(ReadFunction read) : m_state(std::make_shared<State>(std::move(read))) {}

CBackgroundReader::~CBackgroundReader()
{
    {
        const std::lock_guard lock(m_state->mutex);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep.
        m_state->stopping = true;
    }
    m_state->wake.notify_one();
}

void CBackgroundReader::Request()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->requested = true;
    }
    // Not guarded by the mutex, so Request must not be called from two threads at once.
    if (m_workerStarted) {
        m_state->wake.notify_one();
        return;
    }
    // The worker takes the signal mask of the thread that makes it.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        // The thread gets its own copy of the shared pointer, which keeps the state alive after
        // the reader is gone. The request is already set, so Run starts reading without a
        // notification.
        std::thread(&CBackgroundReader::Run, m_state).detach();
        m_workerStarted = true;
    } catch (const std::system_error&) {
        // No thread now: no reading until a later request can make one.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::optional<PowerReading> CBackgroundReader::Latest(Clock::duration maxAge) const
{
    const std::lock_guard lock(m_state->mutex);
    // With a maxAge of 5 s, a result exactly 5 s old is still given.
    if (!m_state->latest || Clock::now() - m_state->latestTime > maxAge) {
        return std::nullopt;
    }
    return m_state->latest;
}

CBackgroundReader::Clock::duration CBackgroundReader::RunningFor() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->readStarted ? Clock::now() - *m_state->readStarted : Clock::duration::zero();
}

bool CBackgroundReader::WaitForFirstRead(Clock::duration timeout) const
{
    std::unique_lock lock(m_state->mutex);
    // anyRead is never reset, so once a read has finished, even with an empty result, later calls
    // return true at once.
    return m_state->readDone.wait_for(lock, timeout, [this] { return m_state->anyRead; });
}

void CBackgroundReader::Run(const std::shared_ptr<State>& state)
{
    // Named for whoever lists the program's threads.
    pthread_setname_np(pthread_self(), "power-reader");
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->wake.wait(lock, [&state] { return state->requested || state->stopping; });
        if (state->stopping) {
            return;
        }
        // Cleared before the read, not after it, so that a request arriving meanwhile is kept.
        state->requested = false;
        state->readStarted = Clock::now();
        lock.unlock();
        std::optional<PowerReading> reading = state->read();
        lock.lock();
        state->readStarted.reset();
        state->latest = std::move(reading);
        // Age counts from the end of the read, so a slow read does not make its own result stale.
        state->latestTime = Clock::now();
        state->anyRead = true;
        state->readDone.notify_all();
    }
}

}  // namespace voltrace
