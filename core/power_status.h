// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace voltrace {

// One reading of the machine's power status. The five fields keep the meanings,
// widths and "unknown" values of the Windows record of the same name, so that the
// decode and the recorder behave the same whatever platform filled them in.
struct PowerStatusRecord {
    std::uint8_t ACLineStatus = 255;        // 0 on battery, 1 on external power, else no information
    std::uint8_t BatteryFlag = 255;         // bits: 1 high, 2 low, 4 critical, 8 charging, 128 no battery
    std::uint8_t BatteryLifePercent = 255;  // 0..100
    std::uint8_t Reserved1 = 0;             // not used
    std::int32_t BatteryLifeTime = -1;      // seconds of battery life remaining
    std::int32_t BatteryFullLifeTime = -1;  // seconds a full battery lasts

    friend bool operator==(const PowerStatusRecord&, const PowerStatusRecord&) = default;
};

inline constexpr std::uint8_t POWER_LINE_OFFLINE = 0;
inline constexpr std::uint8_t POWER_LINE_ONLINE = 1;
inline constexpr std::uint8_t POWER_LINE_UNKNOWN = 255;

inline constexpr std::uint8_t BATTERY_BIT_HIGH = 1;
inline constexpr std::uint8_t BATTERY_BIT_LOW = 2;
inline constexpr std::uint8_t BATTERY_BIT_CRITICAL = 4;
inline constexpr std::uint8_t BATTERY_BIT_CHARGING = 8;
inline constexpr std::uint8_t BATTERY_BIT_NO_BATTERY = 128;
inline constexpr std::uint8_t BATTERY_FLAGS_UNKNOWN = 255;

inline constexpr std::uint8_t PERCENT_UNKNOWN = 255;
inline constexpr std::int32_t LIFE_TIME_UNKNOWN = -1;

// Where the status comes from. A read fills all five fields or fails; it must
// return at once (cached values, no blocking I/O), since it runs on the window's thread.
class IPowerSource {
public:
    virtual ~IPowerSource() = default;
    virtual bool ReadPowerStatus(PowerStatusRecord& status) = 0;
};

// Keeps the machine from sleeping on idle. Made once a tick while Keep Awake is
// checked; each request renews the hold, which lapses a little after the last one.
// Failures are silent: the next request tries again.
class IKeepAwake {
public:
    virtual ~IKeepAwake() = default;
    virtual void RequestKeepAwake() = 0;
};

}  // namespace voltrace
