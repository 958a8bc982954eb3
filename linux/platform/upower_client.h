// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/power_reading.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <optional>
#include <vector>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace voltrace {

// Keeps a copy of UPower's OnBattery and of its display device (which already combines
// all batteries), fetched with asynchronous calls and kept current by PropertiesChanged,
// so that a reading costs no bus round trip. Follows the service as it leaves and returns.
// The properties are turned into a reading when they change, not at every read.
class CUPowerClient : public QObject {
    Q_OBJECT
public:
    explicit CUPowerClient(const QDBusConnection& bus, QObject* parent = nullptr);

    // The last known state, or nothing while UPower is not (yet) on the bus.
    std::optional<PowerReading> Reading() const;
    // Known to be away: not on the bus, or no bus at all.
    bool Absent() const { return m_absent || !m_bus.isConnected(); }
    // Asks again for what is not cached yet (a fetch that failed or timed out), unless
    // the service is known to be away; never more than one call per object at a time.
    void Refresh();

    // Each battery's capacities against its design, from UPower's battery devices (the
    // display device has no design figure). They change slowly, so they are fetched only
    // when asked for: RefreshWear starts a fetch, Wear gives its last result, nothing
    // before the first one has come back.
    void RefreshWear();
    std::optional<std::vector<BatteryWear>> Wear() const { return m_wear; }
    // No fetch of the battery devices is on its way.
    bool WearSettled() const { return m_wearFetches == 0; }

signals:
    // Reading(), Absent() or Wear() may have changed: a fetch came back, UPower told of a
    // change, or the service left or came.
    void updated();

private slots:
    void OnServiceRegistered();
    void OnServiceUnregistered();
    void OnServiceOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);
    void OnManagerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated);
    void OnDevicePropertiesChanged(const QString& interface, const QVariantMap& changed,
                                   const QStringList& invalidated);

private:
    struct Cache {
        QVariantMap properties;
        bool loaded = false;
        bool fetching = false;
        bool stale = false;  // changed while a fetch was on its way
    };

    void Fetch(Cache& cache, const QString& path, const QString& interface);
    void Apply(Cache& cache, const QString& interface, const QString& expectedInterface,
               const QVariantMap& changed, const QStringList& invalidated, const QString& path);
    void FetchAll();
    void Forget();
    // Makes m_reading again from the caches; called after every change to them.
    void UpdateReading();

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    Cache m_manager;
    Cache m_device;
    // Replies from before the service went away carry an older generation and are dropped.
    quint64 m_generation = 0;
    bool m_absent = false;                  // not on the bus; the watcher says when it comes
    std::optional<PowerReading> m_reading;  // present once both caches are loaded
    std::optional<std::vector<BatteryWear>> m_wear;
    int m_wearFetches = 0;  // calls on their way for the present wear fetch
};

// Turns UPower's properties into a reading; values of the wrong type count as unknown.
PowerReading UPowerReading(const QVariantMap& manager, const QVariantMap& displayDevice);
// One device's wear: nothing unless it is a battery that powers the machine.
std::optional<BatteryWear> UPowerBatteryWear(const QVariantMap& device);

}  // namespace voltrace
