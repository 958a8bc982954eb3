// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace voltrace {

// The keys of an INI text as "section/key" (both in lower case) with their values as
// written after the '=', spaces around them taken off and nothing else changed, so that
// a command line keeps its quotes, commas and backslashes. Lines that start with ';' or
// '#' are comments; a key before any section has no "section/"; a later key of the same
// name replaces an earlier one; lines without '=' are passed over.
class CIniText {
public:
    explicit CIniText(std::string_view text);

    // The value of "section/key" (any case), or nothing where the text lacks it.
    std::optional<std::string> Value(std::string_view key) const;

private:
    std::map<std::string, std::string> m_values;
};

}  // namespace voltrace
