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
    // Whether UPower has given its first answer or is known to be away: until then a
    // read may come from the tree although UPower is about to answer.
    bool UPowerSettled() const { return m_upower.Absent() || m_upower.Reading().has_value(); }

    // Each battery's capacities against its design, from the source the last status read
    // came from: asked of UPower by RefreshWear, or given by the tree with its readings.
    // Nothing while the source has not told.
    std::optional<std::vector<BatteryWear>> Wear() const;
    void RefreshWear() { m_upower.RefreshWear(); }
    // Whether UPower's answer to RefreshWear is in, or UPower is not the source.
    bool WearSettled() const;

private slots:
    void OnPrepareForSleep(bool starting);

private:
    CUPowerClient m_upower;
    // Shared with the worker that reads it, which may outlive this source in a read.
    std::shared_ptr<CSysfsSupplyFiles> m_sysfsFiles;
    CSysfsPowerSource m_sysfs;
    CPowerSupplyUevents m_uevents;
    CBatteryTimeEstimator m_estimator;

    // Where the last reading came from, so that the log tells each change once.
    enum class ReadingSource { NotYet, UPower, Sysfs, Nothing };
    void NoteSource(ReadingSource source);
    ReadingSource m_lastSource = ReadingSource::NotYet;
    std::optional<std::vector<BatteryWear>> m_sysfsWear;
};

}  // namespace voltrace
