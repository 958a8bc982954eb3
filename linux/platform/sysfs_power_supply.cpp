// SPDX-License-Identifier: MIT
#include "linux/platform/sysfs_power_supply.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

// One attribute file, opened once and read again from its start on every reading: the
// kernel produces a fresh value for each read at offset 0.
namespace {

class CAttributeFile {
public:
    CAttributeFile() = default;
    // Only regular files are kept, opened without waiting, so a stray pipe or device
    // node in the tree cannot hold the reader.
    explicit CAttributeFile(const std::string& file)
    {
        m_fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            Close();
        }
    }
    ~CAttributeFile() { Close(); }
    CAttributeFile(CAttributeFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CAttributeFile& operator=(CAttributeFile&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    // The text without its trailing white space; nothing when the file is missing or the
    // read fails. gone is set when the device behind the file has been removed.
    std::optional<std::string> Text(bool& gone) const
    {
        Buffer buffer;
        const std::optional<std::string_view> text = Read(buffer, gone);
        return text ? std::optional<std::string>(*text) : std::nullopt;
    }

    // Parsed straight from the read buffer: most attributes are numbers, read every tick.
    std::optional<long long> Integer(bool& gone) const
    {
        Buffer buffer;
        const std::optional<std::string_view> text = Read(buffer, gone);
        if (!text || text->empty()) {
            return std::nullopt;
        }
        long long value = 0;
        const char* end = text->data() + text->size();
        const auto [last, error] = std::from_chars(text->data(), end, value);
        if (error != std::errc() || last != end) {
            return std::nullopt;
        }
        return value;
    }

    // A quantity that cannot be negative, scaled from the kernel's micro-units.
    std::optional<double> Amount(bool& gone) const
    {
        const std::optional<long long> value = Integer(gone);
        if (!value || *value < 0) {
            return std::nullopt;
        }
        return static_cast<double>(*value) / 1e6;
    }

    // Some drivers give the discharge current or power a negative sign.
    std::optional<double> Rate(bool& gone) const
    {
        const std::optional<long long> value = Integer(gone);
        if (!value) {
            return std::nullopt;
        }
        return std::fabs(static_cast<double>(*value)) / 1e6;
    }

private:
    using Buffer = char[256];

    // The file's text in the buffer, without its trailing white space.
    std::optional<std::string_view> Read(Buffer& buffer, bool& gone) const
    {
        if (m_fd < 0) {
            return std::nullopt;
        }
        const ssize_t length = ::pread(m_fd, buffer, sizeof buffer, 0);
        if (length < 0) {
            gone = gone || errno == ENODEV;
            return std::nullopt;
        }
        std::string_view view(buffer, static_cast<std::size_t>(length));
        while (!view.empty() && (view.back() == '\n' || view.back() == ' ' || view.back() == '\t')) {
            view.remove_suffix(1);
        }
        return view;
    }

    void Close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

    int m_fd = -1;
};

// Reads a file once, as the scan reads the attributes that do not change.
std::optional<std::string> ReadOnce(const std::string& file)
{
    bool gone = false;
    return CAttributeFile(file).Text(gone);
}

std::optional<long long> ReadInteger(const std::string& file)
{
    bool gone = false;
    return CAttributeFile(file).Integer(gone);
}

struct Battery {
    ChargeState state = ChargeState::Unknown;
    std::optional<double> capacity;
    std::optional<double> energyWh;
    std::optional<double> energyFullWh;
    std::optional<double> rateW;
    // Charge-based batteries without a known voltage can still give a percentage.
    std::optional<double> chargeAh;
    std::optional<double> chargeFullAh;
    BatteryWear wear;
};

ChargeState ParseStatus(const std::optional<std::string>& status)
{
    if (!status) {
        return ChargeState::Unknown;
    }
    if (*status == "Charging") {
        return ChargeState::Charging;
    }
    if (*status == "Discharging") {
        return ChargeState::Discharging;
    }
    if (*status == "Full") {
        return ChargeState::Full;
    }
    if (*status == "Not charging") {
        return ChargeState::NotCharging;
    }
    return ChargeState::Unknown;
}

// Whether an attribute is there; a lookup that fails (a link loop, say) counts as no.
bool HasAttribute(const std::string& file)
{
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0;
}

}  // namespace

// The files of one supply that a reading needs. Type and scope do not change while the
// supply exists, so they are read at the scan only.
struct CSysfsSupplyFiles::CSupply {
    bool battery = false;  // otherwise a mains or USB supply
    bool energyBased = false;
    // What does not change while the battery is in: its name, serial number, model and
    // design capacity (micro-units, or the design charge for a charge-based battery).
    std::string name, serial, model;
    std::optional<long long> designFull;
    CAttributeFile present, status, capacity, cycleCount;
    CAttributeFile energyNow, energyFull, powerNow;
    CAttributeFile chargeNow, chargeFull, voltageMinDesign;
    CAttributeFile currentNow, voltageNow;
    CAttributeFile online;
};

namespace {

// Reads one battery through its open files; gone is set when its device has been removed.
Battery ReadBattery(const CSysfsSupplyFiles::CSupply& supply, bool& gone)
{
    Battery battery;
    battery.wear.name = supply.name;
    battery.wear.serial = supply.serial;
    battery.wear.model = supply.model;
    battery.wear.cycles = supply.cycleCount.Integer(gone);
    battery.state = ParseStatus(supply.status.Text(gone));
    if (const std::optional<long long> capacity = supply.capacity.Integer(gone); capacity && *capacity >= 0) {
        battery.capacity = static_cast<double>(*capacity);
    }

    if (supply.energyBased) {
        battery.energyWh = supply.energyNow.Amount(gone);
        battery.energyFullWh = supply.energyFull.Amount(gone);
        battery.rateW = supply.powerNow.Rate(gone);
        if (!battery.rateW) {
            const std::optional<double> current = supply.currentNow.Rate(gone);
            const std::optional<double> volts = supply.voltageNow.Amount(gone);
            if (current && volts) {
                battery.rateW = *current * *volts;
            }
        }
        battery.wear.fullWh = battery.energyFullWh;
        if (supply.designFull) {
            battery.wear.designWh = static_cast<double>(*supply.designFull) / 1e6;
        }
        battery.wear = CheckedWear(battery.wear);
        return battery;
    }

    battery.chargeAh = supply.chargeNow.Amount(gone);
    battery.chargeFullAh = supply.chargeFull.Amount(gone);
    // The design voltage turns charge into energy as the battery's rating does; the
    // present voltage is the next best thing.
    std::optional<double> volts = supply.voltageMinDesign.Amount(gone);
    // Wear is told in the battery's rated terms only: by the design voltage.
    if (volts && *volts > 0.0) {
        if (battery.chargeFullAh) {
            battery.wear.fullWh = *battery.chargeFullAh * *volts;
        }
        if (supply.designFull) {
            battery.wear.designWh = static_cast<double>(*supply.designFull) / 1e6 * *volts;
        }
    }
    battery.wear = CheckedWear(battery.wear);
    if (!volts || *volts <= 0.0) {
        volts = supply.voltageNow.Amount(gone);
    }
    if (volts && *volts > 0.0) {
        if (battery.chargeAh) {
            battery.energyWh = *battery.chargeAh * *volts;
        }
        if (battery.chargeFullAh) {
            battery.energyFullWh = *battery.chargeFullAh * *volts;
        }
        if (const std::optional<double> current = supply.currentNow.Rate(gone)) {
            battery.rateW = *current * *volts;
        }
    }
    return battery;
}

// Sums one quantity over all batteries; unknown when any of them lacks it.
template <typename Member>
std::optional<double> Total(const std::vector<Battery>& batteries, Member member)
{
    double sum = 0.0;
    for (const Battery& battery : batteries) {
        const std::optional<double>& value = battery.*member;
        if (!value) {
            return std::nullopt;
        }
        sum += *value;
    }
    return sum;
}

std::optional<double> Ratio(std::optional<double> now, std::optional<double> full)
{
    if (!now || !full || !(*full > 0.0)) {
        return std::nullopt;
    }
    return *now / *full * 100.0;
}

ChargeState CombinedState(const std::vector<Battery>& batteries)
{
    bool anyDischarging = false;
    bool allFull = true;
    bool anyHeld = false;
    for (const Battery& battery : batteries) {
        if (battery.state == ChargeState::Charging) {
            return ChargeState::Charging;
        }
        anyDischarging = anyDischarging || battery.state == ChargeState::Discharging;
        anyHeld = anyHeld || battery.state == ChargeState::NotCharging;
        allFull = allFull && battery.state == ChargeState::Full;
    }
    if (anyDischarging) {
        return ChargeState::Discharging;
    }
    if (allFull) {
        return ChargeState::Full;
    }
    bool heldOrFull = anyHeld;
    for (const Battery& battery : batteries) {
        heldOrFull =
            heldOrFull && (battery.state == ChargeState::NotCharging || battery.state == ChargeState::Full);
    }
    return heldOrFull ? ChargeState::NotCharging : ChargeState::Unknown;
}

// The rate of the batteries that are doing what the combined state says; the idle
// ones of a machine that drains its batteries in turn add nothing.
std::optional<double> CombinedRate(const std::vector<Battery>& batteries, ChargeState state)
{
    double sum = 0.0;
    for (const Battery& battery : batteries) {
        if (battery.state != state && battery.state != ChargeState::Unknown) {
            continue;
        }
        if (!battery.rateW) {
            if (battery.state == state) {
                return std::nullopt;
            }
            continue;
        }
        sum += *battery.rateW;
    }
    return sum;
}

void Combine(const std::vector<Battery>& batteries, PowerReading& reading)
{
    reading.state = CombinedState(batteries);
    reading.energyWh = Total(batteries, &Battery::energyWh);
    reading.energyFullWh = Total(batteries, &Battery::energyFullWh);
    reading.rateW = CombinedRate(batteries, reading.state);
    for (const Battery& battery : batteries) {
        reading.wear.push_back(battery.wear);
    }
    // The tree lists its supplies in no set order; BAT0 is shown before BAT1.
    std::sort(reading.wear.begin(), reading.wear.end(),
              [](const BatteryWear& a, const BatteryWear& b) { return a.name < b.name; });

    if (batteries.size() == 1 && batteries.front().capacity) {
        reading.percent = batteries.front().capacity;
    } else if (const std::optional<double> byEnergy = Ratio(reading.energyWh, reading.energyFullWh)) {
        reading.percent = byEnergy;
    } else {
        reading.percent =
            Ratio(Total(batteries, &Battery::chargeAh), Total(batteries, &Battery::chargeFullAh));
    }
}

LineState LineFromBatteries(ChargeState state)
{
    switch (state) {
    case ChargeState::Discharging: return LineState::Offline;
    case ChargeState::Charging:
    case ChargeState::Full:
    case ChargeState::NotCharging: return LineState::Online;
    default: return LineState::Unknown;
    }
}

}  // namespace

CSysfsSupplyFiles::CSysfsSupplyFiles(std::string root, Clock::duration rescanInterval)
    : m_root(std::move(root)), m_rescanInterval(rescanInterval)
{
}

CSysfsSupplyFiles::~CSysfsSupplyFiles() = default;

void CSysfsSupplyFiles::RequestRescan()
{
    m_rescanRequested = true;
}

void CSysfsSupplyFiles::Scan()
{
    m_supplies.clear();
    m_scanTime = Clock::now();
    ++m_scanCount;
    std::error_code error;
    std::filesystem::directory_iterator entries(m_root, error);
    m_treeReadable = !error;
    // A folder that cannot be listed further ends the list.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string dir = entries->path().string() + '/';
        const std::optional<std::string> type = ReadOnce(dir + "type");
        if (!type) {
            continue;
        }
        // Mice, keyboards and headsets report their own batteries; they do not power the machine.
        if (ReadOnce(dir + "scope") == std::optional<std::string>("Device")) {
            continue;
        }
        CSupply supply;
        if (*type == "Battery") {
            supply.battery = true;
            supply.present = CAttributeFile(dir + "present");
            supply.status = CAttributeFile(dir + "status");
            supply.capacity = CAttributeFile(dir + "capacity");
            supply.cycleCount = CAttributeFile(dir + "cycle_count");
            supply.name = entries->path().filename().string();
            supply.serial = ReadOnce(dir + "serial_number").value_or("");
            supply.model = ReadOnce(dir + "model_name").value_or("");
            supply.energyBased = HasAttribute(dir + "energy_now") || HasAttribute(dir + "energy_full");
            supply.designFull =
                ReadInteger(dir + (supply.energyBased ? "energy_full_design" : "charge_full_design"));
            if (supply.energyBased) {
                supply.energyNow = CAttributeFile(dir + "energy_now");
                supply.energyFull = CAttributeFile(dir + "energy_full");
                supply.powerNow = CAttributeFile(dir + "power_now");
            } else {
                supply.chargeNow = CAttributeFile(dir + "charge_now");
                supply.chargeFull = CAttributeFile(dir + "charge_full");
                supply.voltageMinDesign = CAttributeFile(dir + "voltage_min_design");
            }
            supply.currentNow = CAttributeFile(dir + "current_now");
            supply.voltageNow = CAttributeFile(dir + "voltage_now");
        } else if (*type == "Mains" || *type == "USB") {
            supply.online = CAttributeFile(dir + "online");
        } else {
            continue;
        }
        m_supplies.push_back(std::move(supply));
    }
}

std::optional<PowerReading> CSysfsSupplyFiles::Read()
{
    const bool due = !m_scanned || !m_treeReadable || Clock::now() - m_scanTime >= m_rescanInterval;
    if (m_rescanRequested.exchange(false) || due) {
        Scan();
        m_scanned = true;
    }
    if (!m_treeReadable) {
        return std::nullopt;
    }

    bool gone = false;
    std::vector<Battery> batteries;
    bool anySupply = false;
    bool anyOnline = false;
    bool anyOffline = false;
    for (const CSupply& supply : m_supplies) {
        if (supply.battery) {
            if (supply.present.Integer(gone) == std::optional<long long>(0)) {
                continue;
            }
            batteries.push_back(ReadBattery(supply, gone));
        } else {
            const std::optional<long long> online = supply.online.Integer(gone);
            anySupply = true;
            if (online == std::optional<long long>(0)) {
                anyOffline = true;
            } else if (online && *online > 0) {
                anyOnline = true;
            }
        }
    }
    // A supply that went away between two scans is looked for again at the next reading.
    if (gone) {
        m_rescanRequested = true;
    }

    PowerReading reading;
    if (!batteries.empty()) {
        reading.battery = BatteryPresence::Present;
        Combine(batteries, reading);
    } else {
        reading.battery = BatteryPresence::Absent;
    }

    if (anyOnline) {
        reading.line = LineState::Online;
    } else if (anyOffline) {
        reading.line = LineState::Offline;
    } else if (!batteries.empty()) {
        reading.line = LineFromBatteries(reading.state);
    } else if (!anySupply) {
        reading.line = LineState::Online;  // a machine without a battery runs on external power
    }
    return reading;
}

std::optional<PowerReading> ReadSysfsPowerSupply(const std::string& root)
{
    CSysfsSupplyFiles files(root);
    return files.Read();
}

}  // namespace voltrace
