// SPDX-License-Identifier: MIT
#include "core/ini_text.h"

#include <algorithm>
#include <cctype>

namespace voltrace {

namespace {

// Reads INI text in one pass into a map that lookups then query. The constructor cuts off one line
// at a time, trims it and remembers the current section for the keys that follow. Section and key
// names are lowered both when stored and when looked up, which makes matching ignore case, while
// values keep theirs.
std::string_view Trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

}  // namespace

CIniText::CIniText(std::string_view text)
{
    constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first line and hide its '[' or change its key.
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) {
        text.remove_prefix(UTF8_BOM.size());
    }
    std::string section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        // Without a final newline, end + 1 would wrap to 0 and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // An unclosed '[' clears the section, so the keys after it are stored without a
            // prefix.
            section =
                close == std::string_view::npos ? std::string() : Lowered(Trimmed(line.substr(1, close - 1)));
            continue;
        }
        // Only the first '=' splits, so "Cmd = a=b" under [Run] becomes "run/cmd" with the value
        // "a=b".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string key = Lowered(Trimmed(line.substr(0, equals)));
        if (key.empty()) {
            continue;
        }
        m_values[section.empty() ? key : section + "/" + key] = std::string(Trimmed(line.substr(equals + 1)));
    }
}

std::optional<std::string> CIniText::Value(std::string_view key) const
{
    const auto found = m_values.find(Lowered(key));
    return found != m_values.end() ? std::optional<std::string>(found->second) : std::nullopt;
}

}  // namespace voltrace
