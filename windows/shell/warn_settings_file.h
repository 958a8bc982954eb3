// SPDX-License-Identifier: MIT
#pragma once

#include "core/warn_settings.h"

#include <windows.h>

#include <string>
#include <vector>

namespace voltrace {

// %APPDATA%\Voltrace\voltrace.ini, or "" where the process has no APPDATA.
std::wstring DefaultWarnSettingsPath();

// The user's settings file (INI, UTF-8 or UTF-16 with its byte-order mark): read at the
// first Refresh and again whenever its time, size or existence has changed. Warnings are
// off unless it turns them on. The program only reads it; each value refused gives one
// line on the debugger output naming its key.
class CWarnSettingsFile {
public:
    using DebugOutput = void(WINAPI*)(LPCWSTR);

    // path "" is no file at all.
    CWarnSettingsFile(std::wstring path, DebugOutput output);

    // Reads the file again where it has changed since the last look.
    void Refresh();
    const WarnSettings& Settings() const { return m_settings; }

private:
    struct Stamp {
        bool exists = false;
        FILETIME written{};
        DWORD sizeLow = 0;
        DWORD sizeHigh = 0;
    };
    Stamp ReadStamp() const;
    bool SameStamp(const Stamp& stamp) const;
    void Load();

    std::wstring m_path;
    DebugOutput m_output;
    WarnSettings m_settings;
    Stamp m_stamp;
    bool m_looked = false;
    std::vector<std::string> m_reported;  // the problems last told
};

}  // namespace voltrace
