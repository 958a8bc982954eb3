// SPDX-License-Identifier: MIT
#include "windows/shell/battery_warner.h"

#include "core/data_path_win32.h"

#include <vector>

namespace voltrace {

// Turns each tick's power reading into at most one warning. OnReading first checks on a critical
// command started earlier, then asks m_warnings for a level, logs it, shows the balloon and, at
// the critical level, starts the user's command. m_command is non-null from a successful start
// until CheckCommand sees the process end, which keeps a second copy from starting meanwhile.
CBatteryWarner::CBatteryWarner(CTrayIcon& tray, DebugOutput output) : m_tray(tray), m_output(output) {}

CBatteryWarner::~CBatteryWarner()
{
    if (m_command != nullptr) {
        CheckCommand();
    }
    // Still set only when the command outlives this object; closing the handle does not end the
    // process.
    if (m_command != nullptr) {
        ::CloseHandle(m_command);
    }
}

void CBatteryWarner::Log(const std::wstring& line) const
{
    m_output((L"voltrace: " + line + L"\n").c_str());
}

void CBatteryWarner::OnReading(const WarnSettings& settings, const PowerStatusRecord& status, bool statusRead)
{
    // Comes before the enabled test, so a command started earlier has its end logged even with
    // warnings off.
    if (m_command != nullptr) {
        CheckCommand();
    }
    // While warnings are off nothing is spent, so turning them on tells the level reached.
    if (!settings.enabled) {
        return;
    }
    const BatteryWarning warning = m_warnings.OnReading(status, statusRead, settings.low, settings.critical);
    if (warning.level == BatteryWarningLevel::None) {
        return;
    }
    const std::string text = BatteryWarningText(warning);
    const bool critical = warning.level == BatteryWarningLevel::Critical;
    Log(WideFromUtf8(text));
    if (!m_tray.ShowBalloon(text, critical
                                      ? "Plug in the charger now: the computer will soon turn itself off."
                                      : "Plug in the charger soon.")) {
        Log(L"the battery warning could not be shown: the notification area took no balloon");
    }
    if (critical && !settings.criticalCommand.empty()) {
        RunCriticalCommand(settings.criticalCommand);
    }
}

void CBatteryWarner::RunCriticalCommand(const std::string& command)
{
    if (m_command != nullptr) {
        Log(L"the critical battery command from before still runs; it is not started again");
        return;
    }
    // Kept as a member because CheckCommand names the command in its log line on a later tick.
    m_commandLine = WideFromUtf8(command);
    // CreateProcessW may write into the command line it is given.
    std::vector<wchar_t> line(m_commandLine.begin(), m_commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        Log(L"the critical battery command " + m_commandLine + L" could not be started: error " +
            std::to_wstring(::GetLastError()));
        return;
    }
    ::CloseHandle(process.hThread);
    m_command = process.hProcess;
    Log(L"the battery is critical; running " + m_commandLine);
}

void CBatteryWarner::CheckCommand()
{
    // The zero timeout polls without blocking; a command still running keeps its handle for the
    // next tick.
    if (::WaitForSingleObject(m_command, 0) != WAIT_OBJECT_0) {
        return;
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(m_command, &exitCode);
    ::CloseHandle(m_command);
    // Null again, so a later critical warning may start the command anew.
    m_command = nullptr;
    Log(L"the critical battery command " + m_commandLine + L" ended with exit status " +
        std::to_wstring(exitCode));
}

}  // namespace voltrace
