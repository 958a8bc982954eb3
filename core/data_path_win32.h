// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// Windows only: the core keeps paths as UTF-8 text; file calls take them as wide
// characters, so a folder with letters outside the ANSI code page still works.
namespace voltrace {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

// The absolute form of a path (GetFullPathNameW); nothing when that fails.
std::optional<std::wstring> FullPathW(const std::wstring& path);

// The path as the wide file calls take it: converted, and near or past MAX_PATH made
// absolute and given the "\\?\" prefix that lifts the length limit (device paths
// such as "\\.\pipe\..." stay as they are).
std::wstring FileCallPath(const std::string& path);

}  // namespace voltrace
