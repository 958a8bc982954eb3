// SPDX-License-Identifier: MIT
#include "linux/platform/sysfs_power_supply.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

// Reads a small attribute file. Only regular files are read, without waiting, so a
// stray pipe or device node in the tree cannot hold the reader.
std::optional<std::string> ReadAttribute(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[256];
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length >= 0) {
            std::string_view view(buffer, static_cast<std::size_t>(length));
            while (!view.empty() && (view.back() == '\n' || view.back() == ' ' || view.back() == '\t'))
                view.remove_suffix(1);
            text = std::string(view);
        }
    }
    ::close(fd);
    return text;
}

std::optional<long long> ReadInteger(const fs::path& file)
{
    const std::optional<std::string> text = ReadAttribute(file);
    if (!text || text->empty())
        return std::nullopt;
    long long value = 0;
    const char* end = text->data() + text->size();
    const auto [last, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

// A quantity that cannot be negative, scaled from the kernel's micro-units.
std::optional<double> ReadAmount(const fs::path& file)
{
    const std::optional<long long> value = ReadInteger(file);
    if (!value || *value < 0)
        return std::nullopt;
    return static_cast<double>(*value) / 1e6;
}

// Some drivers give the discharge current or power a negative sign.
std::optional<double> ReadRate(const fs::path& file)
{
    const std::optional<long long> value = ReadInteger(file);
    if (!value)
        return std::nullopt;
    return std::fabs(static_cast<double>(*value)) / 1e6;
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
};

ChargeState ParseStatus(const std::optional<std::string>& status)
{
    if (!status)
        return ChargeState::Unknown;
    if (*status == "Charging")
        return ChargeState::Charging;
    if (*status == "Discharging")
        return ChargeState::Discharging;
    if (*status == "Full")
        return ChargeState::Full;
    if (*status == "Not charging")
        return ChargeState::NotCharging;
    return ChargeState::Unknown;
}

// Whether an attribute is there. A lookup that fails (a link loop, say) counts as no:
// the reader runs on a worker thread, where an exception would end the program.
bool HasAttribute(const fs::path& file)
{
    std::error_code error;
    return fs::exists(file, error);
}

Battery ReadBattery(const fs::path& dir)
{
    Battery battery;
    battery.state = ParseStatus(ReadAttribute(dir / "status"));
    if (const std::optional<long long> capacity = ReadInteger(dir / "capacity"); capacity && *capacity >= 0)
        battery.capacity = static_cast<double>(*capacity);

    if (HasAttribute(dir / "energy_now") || HasAttribute(dir / "energy_full")) {
        battery.energyWh = ReadAmount(dir / "energy_now");
        battery.energyFullWh = ReadAmount(dir / "energy_full");
        battery.rateW = ReadRate(dir / "power_now");
        if (!battery.rateW) {
            const std::optional<double> current = ReadRate(dir / "current_now");
            const std::optional<double> volts = ReadAmount(dir / "voltage_now");
            if (current && volts)
                battery.rateW = *current * *volts;
        }
        return battery;
    }

    battery.chargeAh = ReadAmount(dir / "charge_now");
    battery.chargeFullAh = ReadAmount(dir / "charge_full");
    // The design voltage turns charge into energy as the battery's rating does; the
    // present voltage is the next best thing.
    std::optional<double> volts = ReadAmount(dir / "voltage_min_design");
    if (!volts || *volts <= 0.0)
        volts = ReadAmount(dir / "voltage_now");
    if (volts && *volts > 0.0) {
        if (battery.chargeAh)
            battery.energyWh = *battery.chargeAh * *volts;
        if (battery.chargeFullAh)
            battery.energyFullWh = *battery.chargeFullAh * *volts;
        if (const std::optional<double> current = ReadRate(dir / "current_now"))
            battery.rateW = *current * *volts;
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
        if (!value)
            return std::nullopt;
        sum += *value;
    }
    return sum;
}

std::optional<double> Ratio(std::optional<double> now, std::optional<double> full)
{
    if (!now || !full || !(*full > 0.0))
        return std::nullopt;
    return *now / *full * 100.0;
}

ChargeState CombinedState(const std::vector<Battery>& batteries)
{
    bool anyDischarging = false;
    bool allFull = true;
    bool anyHeld = false;
    for (const Battery& battery : batteries) {
        if (battery.state == ChargeState::Charging)
            return ChargeState::Charging;
        anyDischarging = anyDischarging || battery.state == ChargeState::Discharging;
        anyHeld = anyHeld || battery.state == ChargeState::NotCharging;
        allFull = allFull && battery.state == ChargeState::Full;
    }
    if (anyDischarging)
        return ChargeState::Discharging;
    if (allFull)
        return ChargeState::Full;
    bool heldOrFull = anyHeld;
    for (const Battery& battery : batteries)
        heldOrFull =
            heldOrFull && (battery.state == ChargeState::NotCharging || battery.state == ChargeState::Full);
    return heldOrFull ? ChargeState::NotCharging : ChargeState::Unknown;
}

// The rate of the batteries that are doing what the combined state says; the idle
// ones of a machine that drains its batteries in turn add nothing.
std::optional<double> CombinedRate(const std::vector<Battery>& batteries, ChargeState state)
{
    double sum = 0.0;
    for (const Battery& battery : batteries) {
        if (battery.state != state && battery.state != ChargeState::Unknown)
            continue;
        if (!battery.rateW) {
            if (battery.state == state)
                return std::nullopt;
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

    if (batteries.size() == 1 && batteries.front().capacity)
        reading.percent = batteries.front().capacity;
    else if (const std::optional<double> byEnergy = Ratio(reading.energyWh, reading.energyFullWh))
        reading.percent = byEnergy;
    else
        reading.percent =
            Ratio(Total(batteries, &Battery::chargeAh), Total(batteries, &Battery::chargeFullAh));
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

std::optional<PowerReading> ReadSysfsPowerSupply(const std::string& root)
{
    std::error_code error;
    fs::directory_iterator entries(root, error);
    if (error)
        return std::nullopt;

    std::vector<Battery> batteries;
    bool anySupply = false;
    bool anyOnline = false;
    bool anyOffline = false;
    // Stepping with an error code: a folder that cannot be listed further ends the list
    // rather than throwing.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        const fs::path dir = entries->path();
        const std::optional<std::string> type = ReadAttribute(dir / "type");
        if (!type)
            continue;
        // Mice, keyboards and headsets report their own batteries; they do not power the machine.
        if (ReadAttribute(dir / "scope") == std::optional<std::string>("Device"))
            continue;
        if (*type == "Battery") {
            if (ReadInteger(dir / "present") == std::optional<long long>(0))
                continue;
            batteries.push_back(ReadBattery(dir));
        } else if (*type == "Mains" || *type == "USB") {
            const std::optional<long long> online = ReadInteger(dir / "online");
            anySupply = true;
            if (online == std::optional<long long>(0))
                anyOffline = true;
            else if (online && *online > 0)
                anyOnline = true;
        }
    }

    PowerReading reading;
    if (!batteries.empty()) {
        reading.battery = BatteryPresence::Present;
        Combine(batteries, reading);
    } else {
        reading.battery = BatteryPresence::Absent;
    }

    if (anyOnline)
        reading.line = LineState::Online;
    else if (anyOffline)
        reading.line = LineState::Offline;
    else if (!batteries.empty())
        reading.line = LineFromBatteries(reading.state);
    else if (!anySupply)
        reading.line = LineState::Online;  // a machine without a battery runs on external power
    return reading;
}

}  // namespace voltrace
