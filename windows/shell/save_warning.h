// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"
#include "windows/shell/tray_icon.h"

#include <windows.h>

#include <string>

namespace voltrace {

// When a save was made: the periodic ones leave the recording in memory, the exit-time
// one loses it.
enum class SaveMoment { Running, AtExit };

// Tells the user that the data file is not being written: one line on the debugger output
// for every failed save, naming the reason, and at the first failure one balloon from the
// tray icon (again at a later failure while no shell has taken one). Recording goes on.
class CSaveWarning {
public:
    using DebugOutput = void(WINAPI*)(LPCWSTR);

    // output is the debugger output; tests pass a recording one.
    CSaveWarning(std::string dataPath, CTrayIcon& tray, DebugOutput output = ::OutputDebugStringW);

    // result is what the save did, reason the last-error code it left. True when a
    // balloon was handed to the shell now.
    bool Report(SaveResult result, DWORD reason, SaveMoment moment);

    // The message for a failed save, as the debugger output and the balloon give it.
    static std::string Message(const std::string& dataPath, SaveResult result, DWORD reason,
                               SaveMoment moment);
    // The system's text for an error code ("Access is denied."), without its line end.
    static std::string ReasonText(DWORD reason);

    int Failures() const { return m_failures; }
    bool Told() const { return m_told; }

private:
    std::string m_dataPath;
    CTrayIcon& m_tray;
    DebugOutput m_output;
    int m_failures = 0;
    bool m_told = false;
};

}  // namespace voltrace
