// SPDX-License-Identifier: MIT
#include "linux/platform/sysfs_power_source.h"

#include "linux/platform/log_categories.h"

namespace voltrace {

CSysfsPowerSource::CSysfsPowerSource(ReadFunction read, Clock::duration maxAge)
    : m_thread(std::move(read)), m_maxAge(maxAge)
{
}

void CSysfsPowerSource::Prepare()
{
    m_thread.Request();
}

std::optional<PowerReading> CSysfsPowerSource::Read()
{
    // The request only starts work on the worker, so what Latest returns normally comes from an
    // earlier request.
    m_thread.Request();
    std::optional<PowerReading> reading = m_thread.Latest(m_maxAge);
    // A missing reading alone is not late: with the default limit of 3 s, a read that has been
    // running for 1 s still counts as in time.
    NoteTimeliness(reading.has_value() || m_thread.RunningFor() <= m_maxAge);
    return reading;
}

void CSysfsPowerSource::NoteTimeliness(bool inTime)
{
    // m_late holds the opposite of inTime, so equality here means nothing has changed and nothing
    // is logged.
    if (inTime == !m_late) {
        return;
    }
    m_late = !inTime;
    if (m_late) {
        qCInfo(PowerSourceLog).nospace()
            << "a power_supply read has not returned for "
            << std::chrono::duration_cast<std::chrono::seconds>(m_thread.RunningFor()).count()
            << " s: no power status until one does";
    } else {
        qCInfo(PowerSourceLog) << "power_supply reads return again";
    }
}

}  // namespace voltrace
