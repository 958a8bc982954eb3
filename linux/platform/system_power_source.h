// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"
#include "core/power_status.h"
#include "linux/platform/power_mapping.h"
#include "linux/platform/power_supply_uevents.h"
#include "linux/platform/sysfs_power_source.h"
#include "linux/platform/sysfs_power_supply.h"
#include "linux/platform/upower_client.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>

#include <memory>
#include <string>

namespace voltrace {

// The machine's power status: UPower's cached properties while UPower is on the bus,
// the kernel's power_supply tree otherwise: its files kept open and read on a worker
// thread, so that no read of the tree can hold the caller (CSysfsPowerSource), and listed
// again when the kernel reports a supply's event. Battery times come from the smoothed
// discharge rate of CBatteryTimeEstimator.
class CSystemPowerSource : public QObject, public IPowerSource {
    Q_OBJECT
public:
    // sysfsRoot is the power_supply directory; clock drives the time estimates.
    CSystemPowerSource(const QDBusConnection& systemBus, std::string sysfsRoot, const IClock& clock,
                       QObject* parent = nullptr);
    // The real system bus, tree and wall clock.
    CSystemPowerSource();

    bool ReadPowerStatus(PowerStatusRecord& status) override;
    // The time to full at the last read's charge rate while charging; -1 otherwise.
    std::int32_t TimeToFull() const { return m_timeToFull; }
    // Whether UPower has given its first answer or is known to be away: until then a
    // read may come from the tree although UPower is about to answer.
    bool UPowerSettled() const { return m_upower.Absent() || m_upower.Reading().has_value(); }
    // Whether reads come from UPower, which tells of every change (see changed()); the
    // tree does not, and is read again at each tick.
    bool TellsChanges() const { return m_upower.Reading().has_value(); }
    // Reads of UPower are made when changed() says, not at a steady tick: the gaps between
    // them then say nothing of sleep. Reads of the tree keep their tick.
    void SetReadsOnChange(bool onChange) { m_readsOnChange = onChange; }
    // While the battery times settle: the seconds until a read gives them again.
    std::optional<std::int64_t> SecondsUntilTimesSettle() const { return m_estimator.SecondsUntilSettled(); }
    // Blocks until the tree's first read has returned, or for at most timeoutMs.
    bool WaitForTreeReading(int timeoutMs) const
    {
        return m_sysfs.WaitForFirstRead(std::chrono::milliseconds(timeoutMs));
    }

    // Each battery's capacities against its design, from the source the last status read
    // came from: asked of UPower by RefreshWear, or given by the tree with its readings.
    // Nothing while the source has not told.
    std::optional<std::vector<BatteryWear>> Wear() const;
    void RefreshWear() { m_upower.RefreshWear(); }
    // Whether UPower's answer to RefreshWear is in, or UPower is not the source.
    bool WearSettled() const;

signals:
    // UPower's state has changed: a new reading, a wear fetch came back, or UPower has
    // left or come.
    void changed();

private slots:
    void OnPrepareForSleep(bool starting);

private:
    CUPowerClient m_upower;
    // Shared with the worker that reads it, which may outlive this source in a read.
    std::shared_ptr<CSysfsSupplyFiles> m_sysfsFiles;
    CSysfsPowerSource m_sysfs;
    CPowerSupplyUevents m_uevents;
    CBatteryTimeEstimator m_estimator;
    std::int32_t m_timeToFull = LIFE_TIME_UNKNOWN;

    // Where the last reading came from, so that the log tells each change once.
    enum class ReadingSource { NotYet, UPower, Sysfs, Nothing };
    void NoteSource(ReadingSource source);
    ReadingSource m_lastSource = ReadingSource::NotYet;
    bool m_readsOnChange = false;
    std::optional<std::vector<BatteryWear>> m_sysfsWear;
};

}  // namespace voltrace
