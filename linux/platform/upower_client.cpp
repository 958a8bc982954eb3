// SPDX-License-Identifier: MIT
#include "linux/platform/upower_client.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <algorithm>
#include <cmath>
#include <memory>

namespace voltrace {

namespace {

// Turns UPower's D-Bus properties into readings and battery wear, working from cached copies and
// asynchronous calls. Two caches, one for the manager and one for the display device, are filled
// by whole fetches and then patched by change signals; a reading exists only while both are
// loaded. Wear takes a separate route: the devices are listed, each is asked for its properties,
// and the list is published once the last answer is in. Both routes share a generation number,
// raised whenever the service comes, goes or changes owner, and a reply carrying an older number
// is dropped before it touches any state.
const QString UPOWER_SERVICE = QStringLiteral("org.freedesktop.UPower");
const QString UPOWER_PATH = QStringLiteral("/org/freedesktop/UPower");
const QString UPOWER_INTERFACE = QStringLiteral("org.freedesktop.UPower");
const QString DISPLAY_DEVICE_PATH = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString DEVICE_INTERFACE = QStringLiteral("org.freedesktop.UPower.Device");
const QString PROPERTIES_INTERFACE = QStringLiteral("org.freedesktop.DBus.Properties");

// A stalled UPower is given up on after this and asked again on a later read.
constexpr int FETCH_TIMEOUT_MS = 5000;

// Device states as UPower numbers them.
constexpr uint UP_STATE_CHARGING = 1;
constexpr uint UP_STATE_DISCHARGING = 2;
constexpr uint UP_STATE_EMPTY = 3;
constexpr uint UP_STATE_FULLY_CHARGED = 4;
constexpr uint UP_STATE_PENDING_CHARGE = 5;
constexpr uint UP_STATE_PENDING_DISCHARGE = 6;

// A missing key gives an invalid QVariant, whose type is not Bool, so absent and wrongly typed
// values both come back as nothing. Calling toBool() without the type check would turn a missing
// property into a firm false.
std::optional<bool> BoolValue(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

// The type must match exactly, with no conversion: a missing key or a signed integer gives
// nothing, where toUInt() alone would give 0 for the missing key.
std::optional<uint> UIntValue(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::UInt) {
        return std::nullopt;
    }
    return value.toUInt();
}

// Energies, rates and percentages: finite and not negative, or unknown.
std::optional<double> AmountValue(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::Double) {
        return std::nullopt;
    }
    const double amount = value.toDouble();
    // NaN needs the finiteness test, because comparing it with 0.0 is false and the sign test
    // alone would let it through. Zero passes and counts as a known amount.
    if (!std::isfinite(amount) || amount < 0.0) {
        return std::nullopt;
    }
    return amount;
}

// A missing state and a number outside the six listed, such as 0 or 7, both end as Unknown. The
// two pending states share NotCharging, since in neither is the battery being charged.
ChargeState StateFromUPower(std::optional<uint> state)
{
    if (!state) {
        return ChargeState::Unknown;
    }
    switch (*state) {
    case UP_STATE_CHARGING: return ChargeState::Charging;
    case UP_STATE_DISCHARGING: return ChargeState::Discharging;
    case UP_STATE_EMPTY: return ChargeState::Empty;
    case UP_STATE_FULLY_CHARGED: return ChargeState::Full;
    case UP_STATE_PENDING_CHARGE:
    case UP_STATE_PENDING_DISCHARGE: return ChargeState::NotCharging;
    default: return ChargeState::Unknown;
    }
}

constexpr uint UP_DEVICE_KIND_BATTERY = 2;

QString TextValue(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

std::optional<BatteryWear> UPowerBatteryWear(const QVariantMap& device)
{
    // The three tests treat a missing property differently, because an empty optional equals
    // neither true nor false. Without Type or PowerSupply the device is refused, so a battery that
    // does not power the machine stays out. Without IsPresent it is accepted; only an explicit
    // false refuses it.
    if (UIntValue(device, QStringLiteral("Type")) != UP_DEVICE_KIND_BATTERY ||
        BoolValue(device, QStringLiteral("PowerSupply")) != true ||
        BoolValue(device, QStringLiteral("IsPresent")) == false) {
        return std::nullopt;
    }
    BatteryWear wear;
    wear.name = TextValue(device, QStringLiteral("NativePath")).toStdString();
    wear.serial = TextValue(device, QStringLiteral("Serial")).trimmed().toStdString();
    wear.model = TextValue(device, QStringLiteral("Model")).trimmed().toStdString();
    wear.fullWh = AmountValue(device, QStringLiteral("EnergyFull"));
    wear.designWh = AmountValue(device, QStringLiteral("EnergyFullDesign"));
    // UPower says -1 where it does not know.
    const QVariant cycles = device.value(QStringLiteral("ChargeCycles"));
    if (cycles.typeId() == QMetaType::Int) {
        wear.cycles = cycles.toInt();
    }
    return CheckedWear(wear);
}

// Works on the two property maps alone and touches no client state. Fields whose property is
// missing or of the wrong type keep the value PowerReading starts with, so a partly filled map
// still gives a usable partial reading.
PowerReading UPowerReading(const QVariantMap& manager, const QVariantMap& displayDevice)
{
    PowerReading reading;
    if (const std::optional<bool> onBattery = BoolValue(manager, QStringLiteral("OnBattery"))) {
        reading.line = *onBattery ? LineState::Offline : LineState::Online;
    }

    const std::optional<bool> present = BoolValue(displayDevice, QStringLiteral("IsPresent"));
    // Unknown presence and known absence are kept apart: here the battery fields stay as
    // constructed, while an explicit false below marks the battery Absent. The line state found
    // above is returned in both cases.
    if (!present) {
        return reading;
    }
    if (!*present) {
        reading.battery = BatteryPresence::Absent;
        return reading;
    }
    reading.battery = BatteryPresence::Present;
    reading.state = StateFromUPower(UIntValue(displayDevice, QStringLiteral("State")));
    reading.percent = AmountValue(displayDevice, QStringLiteral("Percentage"));
    reading.energyWh = AmountValue(displayDevice, QStringLiteral("Energy"));
    reading.energyFullWh = AmountValue(displayDevice, QStringLiteral("EnergyFull"));
    // UPower gives the rate as a magnitude; an older one signed it while discharging.
    const QVariant rate = displayDevice.value(QStringLiteral("EnergyRate"));
    // AmountValue is not used here because it refuses negative numbers: a rate of -12.5 has to
    // become 12.5, not unknown. Infinity and NaN still leave the rate unset.
    if (rate.typeId() == QMetaType::Double && std::isfinite(rate.toDouble())) {
        reading.rateW = std::fabs(rate.toDouble());
    }
    return reading;
}

CUPowerClient::CUPowerClient(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    // Without a bus the watcher stays null and no call is made; Absent() then answers true from
    // the connection itself, not from m_absent.
    if (!m_bus.isConnected()) {
        return;
    }
    m_watcher = new QDBusServiceWatcher(UPOWER_SERVICE, m_bus,
                                        QDBusServiceWatcher::WatchForRegistration |
                                            QDBusServiceWatcher::WatchForUnregistration |
                                            QDBusServiceWatcher::WatchForOwnerChange,
                                        this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &CUPowerClient::OnServiceRegistered);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &CUPowerClient::OnServiceUnregistered);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &CUPowerClient::OnServiceOwnerChanged);
    // The signals are subscribed to before the first fetch, so a change that comes while the fetch
    // is on its way reaches Apply and marks the cache stale. Fetching first would leave a gap in
    // which a change could be missed.
    m_bus.connect(UPOWER_SERVICE, UPOWER_PATH, PROPERTIES_INTERFACE, QStringLiteral("PropertiesChanged"),
                  this, SLOT(OnManagerPropertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(UPOWER_SERVICE, DISPLAY_DEVICE_PATH, PROPERTIES_INTERFACE,
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(OnDevicePropertiesChanged(QString, QVariantMap, QStringList)));
    FetchAll();
}

std::optional<PowerReading> CUPowerClient::Reading() const
{
    return m_reading;
}

// Needs both halves, as the line state comes from the manager and the battery from the display
// device. With only one cache loaded the reading is cleared, yet updated() is still emitted, so
// listeners must be ready to find nothing.
void CUPowerClient::UpdateReading()
{
    if (m_manager.loaded && m_device.loaded) {
        m_reading = UPowerReading(m_manager.properties, m_device.properties);
    } else {
        m_reading.reset();
    }
    emit updated();
}

void CUPowerClient::Refresh()
{
    // Both caches loaded, as on nearly every tick: there is nothing to ask the bus for.
    if (m_manager.loaded && m_device.loaded) {
        return;
    }
    // UPower not on the bus, as on every tick of a machine without it: the flag first,
    // so that such a tick leaves the D-Bus library alone.
    if (!m_absent && m_bus.isConnected()) {
        FetchAll();
    }
}

void CUPowerClient::RefreshWear()
{
    // A nonzero count means a wear fetch is still running, and a second request is dropped, not
    // queued. The count is shared by all the calls of one fetch, so two fetches at once would
    // spoil the test for the last answer.
    if (m_absent || !m_bus.isConnected() || m_wearFetches > 0) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(UPOWER_SERVICE, UPOWER_PATH, UPOWER_INTERFACE,
                                                       QStringLiteral("EnumerateDevices"));
    ++m_wearFetches;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, FETCH_TIMEOUT_MS), this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                // The generation is compared before the count is touched: Forget has already set
                // the count to 0, and a late reply would take it to -1 or end a newer fetch's
                // count too early.
                if (generation != m_generation) {
                    return;
                }
                --m_wearFetches;
                const QDBusPendingReply<QList<QDBusObjectPath>> reply = *finished;
                // The previous wear list stays in place on an error. The signal is still sent,
                // because WearSettled() has just become true again.
                if (reply.isError()) {
                    emit updated();
                    return;
                }
                // Each battery's properties; the list is complete when the last answer is in.
                auto found = std::make_shared<std::vector<BatteryWear>>();
                const QList<QDBusObjectPath> paths = reply.value();
                if (paths.isEmpty()) {
                    m_wear = *found;
                    emit updated();
                }
                for (const QDBusObjectPath& path : paths) {
                    QDBusMessage get = QDBusMessage::createMethodCall(
                        UPOWER_SERVICE, path.path(), PROPERTIES_INTERFACE, QStringLiteral("GetAll"));
                    get << DEVICE_INTERFACE;
                    // Counted as each call is sent. With three devices the count goes to 3 and the
                    // answers take it to 2, 1 and 0; the last one publishes. Answers arrive
                    // through the event loop, after this loop has ended, so the first cannot find
                    // 0 while calls are still to be sent.
                    ++m_wearFetches;
                    auto* device = new QDBusPendingCallWatcher(m_bus.asyncCall(get, FETCH_TIMEOUT_MS), this);
                    connect(device, &QDBusPendingCallWatcher::finished, this,
                            [this, generation, found](QDBusPendingCallWatcher* answered) {
                                answered->deleteLater();
                                if (generation != m_generation) {
                                    return;
                                }
                                --m_wearFetches;
                                const QDBusPendingReply<QVariantMap> properties = *answered;
                                // A device that fails to answer, or is not a battery of the
                                // machine, is left out, but its answer has still been counted. One
                                // failed call therefore does not keep the list from being
                                // published.
                                if (!properties.isError()) {
                                    if (std::optional<BatteryWear> wear =
                                            UPowerBatteryWear(properties.value())) {
                                        found->push_back(std::move(*wear));
                                    }
                                }
                                if (m_wearFetches == 0) {
                                    // Answers may arrive in any order; sorting by name keeps the
                                    // batteries in the same order from one fetch to the next.
                                    std::sort(found->begin(), found->end(),
                                              [](const BatteryWear& a, const BatteryWear& b) {
                                                  return a.name < b.name;
                                              });
                                    m_wear = *found;
                                    emit updated();
                                }
                            });
                }
            });
}

void CUPowerClient::FetchAll()
{
    if (!m_manager.loaded) {
        Fetch(m_manager, UPOWER_PATH, UPOWER_INTERFACE);
    }
    if (!m_device.loaded) {
        Fetch(m_device, DISPLAY_DEVICE_PATH, DEVICE_INTERFACE);
    }
}

// Asks for all properties of one object and replaces the cache with the answer. The handler holds
// a reference to the cache, so it must be one of the client's own members, never a local. During a
// repeat fetch loaded stays true, and Reading() goes on giving the last values.
void CUPowerClient::Fetch(Cache& cache, const QString& path, const QString& interface)
{
    if (cache.fetching) {
        return;
    }
    cache.fetching = true;
    // Cleared as the call goes out, so that a true value in the handler means a change came after
    // this request.
    cache.stale = false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(UPOWER_SERVICE, path, PROPERTIES_INTERFACE, QStringLiteral("GetAll"));
    call << interface;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, FETCH_TIMEOUT_MS), this);
    const quint64 generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, &cache, path, interface, generation](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (generation != m_generation) {
                    return;
                }
                cache.fetching = false;
                const QDBusPendingReply<QVariantMap> reply = *finished;
                if (reply.isError()) {
                    // Only this error proves that the service is away, and m_absent then stops
                    // Refresh from asking until the watcher reports it. After other errors, such
                    // as a timeout, a cache not yet loaded stays that way and a later Refresh
                    // tries again.
                    if (reply.error().type() == QDBusError::ServiceUnknown) {
                        m_absent = true;
                        emit updated();
                    }
                    return;
                }
                cache.properties = reply.value();
                cache.loaded = true;
                UpdateReading();
                // The stale mark is read only after fetching has been cleared; otherwise Fetch
                // would return at once and the repeat would be lost.
                if (cache.stale) {
                    Fetch(cache, path, interface);
                }
            });
}

void CUPowerClient::Apply(Cache& cache, const QString& interface, const QString& expectedInterface,
                          const QVariantMap& changed, const QStringList& invalidated, const QString& path)
{
    // One object can carry several interfaces, and the signal names the one it speaks for.
    // Properties of another must not be mixed into this cache.
    if (interface != expectedInterface) {
        return;
    }
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        cache.properties.insert(it.key(), it.value());
    }
    if (!changed.isEmpty()) {
        UpdateReading();
    }
    if (!invalidated.isEmpty() || cache.fetching) {
        // Values that were only announced as changed, or that a fetch on its way would
        // overwrite with older ones, are fetched again.
        cache.stale = true;
        // While a fetch is running this call returns at once and leaves the stale mark set, and
        // the running fetch's handler starts the repeat. With none running, the fetch goes out now
        // and clears the mark.
        Fetch(cache, path, expectedInterface);
    }
}

void CUPowerClient::OnManagerPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                               const QStringList& invalidated)
{
    Apply(m_manager, interface, UPOWER_INTERFACE, changed, invalidated, UPOWER_PATH);
}

void CUPowerClient::OnDevicePropertiesChanged(const QString& interface, const QVariantMap& changed,
                                              const QStringList& invalidated)
{
    Apply(m_device, interface, DEVICE_INTERFACE, changed, invalidated, DISPLAY_DEVICE_PATH);
}

void CUPowerClient::OnServiceRegistered()
{
    // Forget comes first, because FetchAll skips loaded caches and Fetch skips those with a call
    // running; the old daemon's state would block the new requests.
    Forget();
    FetchAll();
    emit updated();
}

void CUPowerClient::OnServiceUnregistered()
{
    Forget();
    // Set after Forget, which clears the flag.
    m_absent = true;
    emit updated();
}

void CUPowerClient::OnServiceOwnerChanged(const QString& /*service*/, const QString& oldOwner,
                                          const QString& newOwner)
{
    // A daemon that takes the name straight over from the running one (upowerd --replace)
    // comes with no gap in between, so neither of the two handlers above sees it.
    if (!oldOwner.isEmpty() && !newOwner.isEmpty()) {
        OnServiceRegistered();
    }
}

void CUPowerClient::Forget()
{
    // Raising the generation disowns every reply still on its way. That is what allows the
    // fetching flags and the wear count to be reset here while old calls are still open.
    ++m_generation;
    m_manager = Cache{};
    m_device = Cache{};
    m_absent = false;
    m_reading.reset();
    m_wear.reset();
    m_wearFetches = 0;
}

}  // namespace voltrace
