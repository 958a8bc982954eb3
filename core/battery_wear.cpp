// SPDX-License-Identifier: MIT
#include "core/battery_wear.h"

#include <cmath>

namespace voltrace {

// Cleans one battery's wear figures, derives a health percentage, merges several batteries and
// builds a record key. CheckedWear works on its own copy and makes doubtful figures unknown.
// CombinedWear sums what it is given without checking it again, so its input should have passed
// CheckedWear first.
BatteryWear CheckedWear(BatteryWear wear)
{
    const auto finite = [](const std::optional<double>& value) { return value && std::isfinite(*value); };
    const bool designOk = finite(wear.designWh) && *wear.designWh > 0.0;
    const bool fullOk = finite(wear.fullWh) && *wear.fullWh >= 0.0;
    if (!designOk) {
        wear.designWh.reset();
    }
    if (!fullOk) {
        wear.fullWh.reset();
    }
    // Reached only when both figures are usable. With a limit of 1.5 and a design of 50 Wh, 75 Wh
    // is kept and 80 Wh clears both.
    if (designOk && fullOk && *wear.fullWh > *wear.designWh * WEAR_FULL_OVER_DESIGN_LIMIT) {
        wear.designWh.reset();
        wear.fullWh.reset();
    }
    if (wear.cycles && *wear.cycles < 0) {
        wear.cycles.reset();
    }
    return wear;
}

std::optional<double> HealthPercent(const BatteryWear& wear)
{
    if (!wear.fullWh || !wear.designWh || !(*wear.designWh > 0.0)) {
        return std::nullopt;
    }
    return *wear.fullWh / *wear.designWh * 100.0;
}

BatteryWear CombinedWear(const std::vector<BatteryWear>& batteries)
{
    BatteryWear combined;
    if (batteries.empty()) {
        return combined;
    }
    if (batteries.size() == 1) {
        return batteries.front();
    }
    combined.name = "all";
    double full = 0.0;
    double design = 0.0;
    bool known = true;
    for (const BatteryWear& battery : batteries) {
        // Once false, known stays false, and the partial sums are never stored.
        known = known && battery.fullWh && battery.designWh;
        if (known) {
            full += *battery.fullWh;
            design += *battery.designWh;
        }
    }
    if (known) {
        combined.fullWh = full;
        combined.designWh = design;
    }
    return combined;
}

std::string WearKey(const BatteryWear& wear)
{
    std::string key = !wear.serial.empty() ? wear.serial : !wear.model.empty() ? wear.model : wear.name;
    for (char& c : key) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 text, are not taken for control
        // characters.
        if (byte < 0x20 || byte == 0x7F || c == ',' || c == '"') {
            c = '_';
        }
    }
    return key;
}

}  // namespace voltrace
