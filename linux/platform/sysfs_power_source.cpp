// SPDX-License-Identifier: MIT
#include "linux/platform/sysfs_power_source.h"

#include "linux/platform/log_categories.h"

#include <algorithm>

namespace voltrace {

CSysfsPowerSource::CSysfsPowerSource(ReadFunction read)
    : m_read(std::move(read)), m_thread([this] {
          const std::lock_guard lock(m_readLock);
          const bool slow = TimedRead();
          m_quickThreadReads = slow ? 0 : m_quickThreadReads + 1;
          return m_lastRead;
      })
{
}

void CSysfsPowerSource::Prepare()
{
    m_thread.Request();
}

bool CSysfsPowerSource::TimedRead()
{
    const Clock::time_point start = Clock::now();
    m_lastRead = m_read();
    return Clock::now() - start > SLOW_READ;
}

std::optional<PowerReading> CSysfsPowerSource::Read()
{
    if (!m_onTick && m_quickThreadReads >= m_quickReadsWanted) {
        m_onTick = true;
        qCInfo(PowerSourceLog) << "power_supply reads are quick: read on the status tick";
    }
    if (m_onTick) {
        // A read the thread was asked for before may still be running: the last
        // reading serves this tick rather than a wait for it.
        std::unique_lock lock(m_readLock, std::try_to_lock);
        if (lock.owns_lock()) {
            const Clock::time_point start = Clock::now();
            const bool slow = TimedRead();
            m_tickReading = m_lastRead;
            m_tickReadingTime = Clock::now();
            if (slow) {
                m_onTick = false;
                m_quickThreadReads = 0;
                m_quickReadsWanted = std::min(m_quickReadsWanted * 2, MAX_QUICK_READS);
                qCInfo(PowerSourceLog).nospace()
                    << "a power_supply read took "
                    << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()
                    << " ms: read on a worker thread until " << m_quickReadsWanted
                    << " reads there are quick";
                lock.unlock();
                m_thread.Request();  // so that the next tick has a reading from the thread
            }
            return m_tickReading;
        }
        return LatestFromThread();
    }
    m_thread.Request();
    return LatestFromThread();
}

std::optional<PowerReading> CSysfsPowerSource::LatestFromThread() const
{
    if (std::optional<PowerReading> latest = m_thread.Latest(MAX_AGE))
        return latest;
    // Just after reading moved to the thread, its first result may not be there yet.
    if (m_tickReading && Clock::now() - m_tickReadingTime <= MAX_AGE)
        return m_tickReading;
    return std::nullopt;
}

}  // namespace voltrace
