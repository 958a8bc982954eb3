// SPDX-License-Identifier: MIT
#pragma once

#include "core/battery_warning.h"
#include "core/warn_settings.h"
#include "windows/shell/tray_icon.h"

#include <windows.h>

#include <string>

namespace voltrace {

// Gives the battery warnings as the core decides them: a balloon from the tray icon at
// the low and at the critical level, and at the critical one the user's command, started
// once with CreateProcessW (no shell), its exit status on the debugger output when it
// ends. Every warning is also a line on the debugger output.
class CBatteryWarner {
public:
    using DebugOutput = void(WINAPI*)(LPCWSTR);

    CBatteryWarner(CTrayIcon& tray, DebugOutput output);
    // A command still running is left to run.
    ~CBatteryWarner();
    CBatteryWarner(const CBatteryWarner&) = delete;
    CBatteryWarner& operator=(const CBatteryWarner&) = delete;

    // One tick's reading, with the settings of the moment.
    void OnReading(const WarnSettings& settings, const PowerStatusRecord& status, bool statusRead);

private:
    void RunCriticalCommand(const std::string& command);
    // Tells the end of a command that has ended.
    void CheckCommand();
    void Log(const std::wstring& line) const;

    CTrayIcon& m_tray;
    DebugOutput m_output;
    CBatteryWarnings m_warnings;
    HANDLE m_command = nullptr;  // the critical command's process while it runs
    std::wstring m_commandLine;
};

}  // namespace voltrace
