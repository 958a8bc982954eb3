// SPDX-License-Identifier: MIT
#include "linux/platform/system_power_source.h"

#include "linux/platform/log_categories.h"

#include "linux/platform/sysfs_power_supply.h"
#include "linux/platform/system_services.h"

namespace voltrace {

namespace {

// Stateless, so one for the whole process serves every source.
const IClock& WallClock()
{
    // Built on the first call and kept until the process ends, so the reference handed out stays
    // valid for every source.
    static const SystemClock clock;
    return clock;
}

}  // namespace

// The read function holds its own shared_ptr to the files, since the worker may still be inside a
// read when this source is destroyed. The uevent callback runs on the event loop and only sets the
// atomic rescan flag; the listing itself is left to the worker's next read.
CSystemPowerSource::CSystemPowerSource(const QDBusConnection& systemBus, std::string sysfsRoot,
                                       const IClock& clock, QObject* parent)
    : QObject(parent), m_upower(systemBus),
      m_sysfsFiles(std::make_shared<CSysfsSupplyFiles>(std::move(sysfsRoot))),
      m_sysfs([files = m_sysfsFiles] { return files->Read(); }),
      m_uevents([this] { m_sysfsFiles->RequestRescan(); }), m_estimator(clock)
{
    // While UPower has a reading, the uevent socket is paused. When the reading goes away,
    // resuming calls the uevent callback, so the next read of the tree lists it afresh instead of
    // relying on supplies found before the pause.
    connect(&m_upower, &CUPowerClient::updated, this, [this] {
        // The tree's events matter only while the tree is read.
        m_uevents.SetPaused(m_upower.Reading().has_value());
        emit changed();
    });
    if (systemBus.isConnected()) {
        // The signal carries true before the machine sleeps and false after it wakes. The
        // connection is copied because connect is not const; copies share the same underlying
        // connection.
        QDBusConnection(systemBus).connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(OnPrepareForSleep(bool)));
    }
    // Have a tree reading ready for the first tick in case UPower does not answer.
    m_sysfs.Prepare();
}

CSystemPowerSource::CSystemPowerSource()
    : CSystemPowerSource(QDBusConnection::systemBus(), SYSFS_POWER_SUPPLY_ROOT, WallClock())
{
}

// Prefers UPower and asks the tree only when UPower has no reading. Returns false and leaves
// status untouched when neither has one.
bool CSystemPowerSource::ReadPowerStatus(PowerStatusRecord& status)
{
    m_upower.Refresh();
    std::optional<PowerReading> reading = m_upower.Reading();
    ReadingSource source = ReadingSource::UPower;
    if (!reading) {
        reading = m_sysfs.Read();
        source = reading ? ReadingSource::Sysfs : ReadingSource::Nothing;
    }
    NoteSource(source);
    // Kept so that Wear() can answer between ticks without another read of the tree.
    if (source == ReadingSource::Sysfs) {
        m_sysfsWear = reading->wear;
    }
    // Cleared before the early return, so a tick without a reading does not leave the previous
    // time to full standing.
    m_timeToFull = LIFE_TIME_UNKNOWN;
    if (!reading) {
        return false;
    }
    // False only when m_readsOnChange is set and the reading is UPower's; a reading from the tree
    // counts as ticking either way.
    const bool ticking = !(m_readsOnChange && source == ReadingSource::UPower);
    const BatteryTimes times = m_estimator.Update(*reading, ticking);
    m_timeToFull = times.toFullTime;
    status = MapPowerStatus(*reading, times);
    return true;
}

// Follows the source of the last status, so wear and status do not come from different places.
// After a tick without any reading it gives nothing, even though m_sysfsWear still holds the older
// values.
std::optional<std::vector<BatteryWear>> CSystemPowerSource::Wear() const
{
    switch (m_lastSource) {
    case ReadingSource::UPower: return m_upower.Wear();
    case ReadingSource::Sysfs: return m_sysfsWear;
    default: return std::nullopt;
    }
}

bool CSystemPowerSource::WearSettled() const
{
    // Wear from the tree arrives complete with its reading, so only UPower can leave it unsettled.
    return m_lastSource != ReadingSource::UPower || m_upower.WearSettled();
}

void CSystemPowerSource::NoteSource(ReadingSource source)
{
    // Called on every status read, so only a change of source gets past this point and is logged.
    if (source == m_lastSource) {
        return;
    }
    m_lastSource = source;
    switch (source) {
    case ReadingSource::UPower: qCInfo(PowerSourceLog) << "power status from UPower"; break;
    case ReadingSource::Sysfs:
        qCInfo(PowerSourceLog).nospace()
            << (m_upower.Absent() ? "UPower is not on the system bus" : "UPower has given no reading")
            << "; power status from /sys/class/power_supply";
        break;
    case ReadingSource::Nothing:
        qCInfo(PowerSourceLog) << "neither UPower nor /sys/class/power_supply gives a power status";
        break;
    case ReadingSource::NotYet: break;
    }
}

void CSystemPowerSource::OnPrepareForSleep(bool starting)
{
    // Only the wake-up is passed on to the estimator; the signal sent before sleep is ignored.
    if (!starting) {
        m_estimator.NoteResume();
    }
}

std::unique_ptr<IPowerSource> CreateSystemPowerSource()
{
    return std::make_unique<CSystemPowerSource>();
}

}  // namespace voltrace
