// SPDX-License-Identifier: MIT
#include "core/data_path.h"
#include "core/data_path_win32.h"

#include <windows.h>

namespace voltrace {

std::wstring WideFromUtf8(const std::string& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (needed <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), needed);
    return wide;
}

std::string Utf8FromWide(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

std::optional<std::wstring> FullPathW(const std::wstring& path)
{
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return std::nullopt;
    }
    std::wstring full(needed, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) {
        return std::nullopt;
    }
    full.resize(got);
    return full;
}

std::wstring FileCallPath(const std::string& path)
{
    std::wstring wide = WideFromUtf8(path);
    // Well below MAX_PATH already, so that the save's temporary file beside the path,
    // whose name is longer, fits too.
    constexpr std::size_t PLAIN_PATH_LIMIT = MAX_PATH - 40;
    if (wide.size() < PLAIN_PATH_LIMIT || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) {
        return wide;
    }
    // The prefixed form is taken literally, so normalise first (this also folds the
    // doubled separator after a drive root into one).
    const std::optional<std::wstring> absolute = FullPathW(wide);
    if (!absolute) {
        return wide;
    }
    const std::wstring& full = *absolute;
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share\...
    }
    return L"\\\\?\\" + full;
}

std::string FallbackDataDirectory()
{
    return "C:";
}

std::string DataDirectory()
{
    // Asked for its length first, so that a directory of any length is read whole;
    // asked again if it grew in between.
    DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    for (int tries = 0; tries < 4 && needed > 0; ++tries) {
        std::wstring directory(needed, L'\0');
        const DWORD got = ::GetCurrentDirectoryW(needed, directory.data());
        if (got == 0) {
            break;
        }
        if (got < needed) {
            directory.resize(got);
            std::string text = Utf8FromWide(directory);
            if (text.empty()) {
                break;
            }
            return text;
        }
        needed = got;
    }
    return FallbackDataDirectory();
}

}  // namespace voltrace
