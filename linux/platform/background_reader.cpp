// SPDX-License-Identifier: MIT
#include "linux/platform/background_reader.h"

namespace voltrace {

// A worker sleeps until a request or the stop flag wakes it, reads without holding the lock, then
// stores the result with its finishing time. The mutex guards the flags, result and time that the
// threads share.
CBackgroundReader::CBackgroundReader(ReadFunction read) : m_read(std::move(read)) {}

// Waits for a read in progress to finish before the members go.
CBackgroundReader::~CBackgroundReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
}

void CBackgroundReader::Request()
{
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
        if (!m_worker.joinable())
            m_worker = std::thread(&CBackgroundReader::Run, this);
    }
    m_wake.notify_one();
}

std::optional<PowerReading> CBackgroundReader::Latest(Clock::duration maxAge) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_latest || Clock::now() - m_latestTime > maxAge)
        return std::nullopt;
    return m_latest;
}

void CBackgroundReader::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        // Cleared before the read, so requests arriving during it, however many, lead to one
        // further read.
        m_requested = false;
        lock.unlock();
        std::optional<PowerReading> reading = m_read();
        lock.lock();
        m_latest = std::move(reading);
        m_latestTime = Clock::now();
    }
}

}  // namespace voltrace
