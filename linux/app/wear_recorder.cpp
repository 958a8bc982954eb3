// SPDX-License-Identifier: MIT
#include "linux/app/wear_recorder.h"

#include "linux/cli/health_file.h"
#include "linux/platform/system_power_source.h"

#include <cstdio>
#include <cstring>

namespace voltrace {

// Records battery wear once a day in two steps driven by timers. Check asks the source for fresh
// figures, and Record runs SETTLE_MS later to read them and append to the history. Only a
// successful append sets m_recordedDay, so any earlier return leaves the day open for the next
// check.
CWearRecorder::CWearRecorder(CSystemPowerSource& source, std::string healthPath, QObject* parent)
    : QObject(parent), m_source(source), m_healthPath(std::move(healthPath))
{
    connect(&m_timer, &QTimer::timeout, this, &CWearRecorder::Check);
    m_timer.start(CHECK_INTERVAL_MS);
    QTimer::singleShot(FIRST_CHECK_MS, this, &CWearRecorder::Check);
}

void CWearRecorder::Check()
{
    const CivilDay today = LocalToday();
    if (today == m_recordedDay) {
        return;
    }
    m_source.RefreshWear();
    // The day is captured here, so a midnight passing during the wait does not change which day is
    // recorded.
    QTimer::singleShot(SETTLE_MS, this, [this, today] { Record(today); });
}

void CWearRecorder::Record(CivilDay today)
{
    if (!m_source.WearSettled()) {
        return;
    }
    const std::optional<std::vector<BatteryWear>> wear = m_source.Wear();
    if (!wear) {
        return;
    }
    bool anyKnown = false;
    for (const BatteryWear& battery : *wear) {
        const BatteryWear checked = CheckedWear(battery);
        // One battery with both capacities known is enough to go on.
        anyKnown = anyKnown || (checked.fullWh && checked.designWh);
    }
    if (!anyKnown) {
        return;
    }
    const HealthAppend result = AppendDueHealthRecords(m_healthPath, *wear, today);
    if (result.error != 0) {
        if (!m_failureTold) {
            std::fprintf(stderr, "voltrace: cannot add to the wear history %s: %s\n", m_healthPath.c_str(),
                         std::strerror(result.error));
        }
        m_failureTold = true;
        return;
    }
    // Reached also when nothing was due, for example when an earlier run already wrote today's
    // lines.
    m_recordedDay = today;
}

}  // namespace voltrace
