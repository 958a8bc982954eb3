// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltrace {

// The battery warnings' settings, as the user's settings file gives them. Every key is
// optional; a value that is missing or refused leaves its default.
struct WarnSettings {
    static constexpr int DEFAULT_LOW = 15;
    static constexpr int DEFAULT_CRITICAL = 5;

    bool enabled = false;
    int low = DEFAULT_LOW;            // percent at or below which the low warning fires
    int critical = DEFAULT_CRITICAL;  // percent at or below which the critical warning fires
    std::string criticalCommand;      // run once at the critical level; empty: none

    friend bool operator==(const WarnSettings&, const WarnSettings&) = default;
};

inline constexpr std::string_view WARN_ENABLED_KEY = "warn/enabled";
inline constexpr std::string_view WARN_LOW_KEY = "warn/low";
inline constexpr std::string_view WARN_CRITICAL_KEY = "warn/critical";
inline constexpr std::string_view WARN_CRITICAL_COMMAND_KEY = "warn/critical_command";

// A key's value as the settings file holds it, or nothing where the file lacks the key.
using SettingLookup = std::function<std::optional<std::string>(std::string_view key)>;

// Reads the warnings' keys through lookup and checks them: a level is a whole number of
// 1..99 and the low level lies above the critical one; enabled is true or false (also
// 1/0, yes/no, on/off). enabledByDefault applies where the file does not say. Each value
// refused adds one line to problems, naming its key; its default is used instead.
WarnSettings ReadWarnSettings(const SettingLookup& lookup, bool enabledByDefault,
                              std::vector<std::string>& problems);

}  // namespace voltrace
