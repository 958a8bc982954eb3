// SPDX-License-Identifier: MIT
#include "core/warn_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace voltrace {

namespace {

// Turns the looked-up texts of the warning keys into a WarnSettings whose levels always fit
// together. Each text is trimmed and parsed on its own first, and a refused one leaves its default
// and appends a line to the caller's problems list, which is never cleared here. Only then are the
// two levels compared, since a default standing in for one of them can clash with the other.
constexpr int LEVEL_MIN = 1;
constexpr int LEVEL_MAX = 99;

std::string Trimmed(const std::string& text)
{
    // The parameter is unsigned char because std::isspace is undefined for negative char values,
    // which bytes outside ASCII can be.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // In a text of nothing but white space, first is the end and last the beginning, so the test
    // fails and the result is empty.
    return first < last ? std::string(first, last) : std::string();
}

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string KeyValue(std::string_view key, const std::string& value)
{
    return std::string(key) + "=" + value;
}

// A level from the file: nothing where the key is absent, or, with a problem line, where
// its value is not a whole number of 1..99.
std::optional<int> ReadLevel(const SettingLookup& lookup, std::string_view key, int defaultLevel,
                             std::vector<std::string>& problems)
{
    const std::optional<std::string> raw = lookup(key);
    if (!raw) {
        return std::nullopt;
    }
    const std::string text = Trimmed(*raw);
    int level = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, level);
    // from_chars stops at the first character that doesn't fit, so "15%" and "15.5" leave stop
    // short of end; "+15" fails outright, and a number too big for int sets error.
    if (text.empty() || error != std::errc() || stop != end || level < LEVEL_MIN || level > LEVEL_MAX) {
        problems.push_back(KeyValue(key, *raw) + " is not a whole number of 1 to 99; " +
                           std::to_string(defaultLevel) + " is used");
        return std::nullopt;
    }
    return level;
}

}  // namespace

WarnSettings ReadWarnSettings(const SettingLookup& lookup, bool enabledByDefault,
                              std::vector<std::string>& problems)
{
    WarnSettings settings;
    // Set before the lookup, so an absent key and an unknown word both keep it.
    settings.enabled = enabledByDefault;
    if (const std::optional<std::string> raw = lookup(WARN_ENABLED_KEY)) {
        const std::string word = Lowered(Trimmed(*raw));
        if (word == "true" || word == "1" || word == "yes" || word == "on") {
            settings.enabled = true;
        } else if (word == "false" || word == "0" || word == "no" || word == "off") {
            settings.enabled = false;
        } else {
            problems.push_back(KeyValue(WARN_ENABLED_KEY, *raw) + " is neither true nor false; " +
                               (enabledByDefault ? "true" : "false") + " is used");
        }
    }
    // Kept optional until the pair is checked, so that the problem line can tell a level from the
    // file from a default.
    const std::optional<int> low = ReadLevel(lookup, WARN_LOW_KEY, WarnSettings::DEFAULT_LOW, problems);
    const std::optional<int> critical =
        ReadLevel(lookup, WARN_CRITICAL_KEY, WarnSettings::DEFAULT_CRITICAL, problems);
    settings.low = low.value_or(WarnSettings::DEFAULT_LOW);
    settings.critical = critical.value_or(WarnSettings::DEFAULT_CRITICAL);
    // A single key can fail here: warn/critical=20 alone meets the default low of 15, and both
    // levels go back to 15 and 5.
    if (settings.low <= settings.critical) {
        // Which of the two is wrong cannot be told; the pair of defaults is always sound.
        std::string keys;
        // The defaults pass the check, so at least one level came from the file and keys doesn't
        // stay empty.
        if (low) {
            keys = KeyValue(WARN_LOW_KEY, std::to_string(settings.low));
        }
        if (critical) {
            keys += (keys.empty() ? "" : " and ") +
                    KeyValue(WARN_CRITICAL_KEY, std::to_string(settings.critical));
        }
        problems.push_back(keys + ": the low level must lie above the critical one; " +
                           std::to_string(WarnSettings::DEFAULT_LOW) + " and " +
                           std::to_string(WarnSettings::DEFAULT_CRITICAL) + " are used");
        settings.low = WarnSettings::DEFAULT_LOW;
        settings.critical = WarnSettings::DEFAULT_CRITICAL;
    }
    if (const std::optional<std::string> command = lookup(WARN_CRITICAL_COMMAND_KEY)) {
        // Not checked further; a value of only white space becomes empty, which means no command.
        settings.criticalCommand = Trimmed(*command);
    }
    return settings;
}

}  // namespace voltrace
