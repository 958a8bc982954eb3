// SPDX-License-Identifier: MIT
// voltrace.exe: the battery monitor's window, run modally until Escape or Close.

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/data_path.h"
#include "core/profile_store.h"
#include "windows/platform/keep_awake.h"
#include "windows/platform/system_power_source.h"
#include "windows/shell/monitor_dlg.h"
#include "windows/shell/single_instance.h"
#include "windows/shell/warn_settings_file.h"

#include <windows.h>
#include <commctrl.h>

int WINAPI WinMain(HINSTANCE module, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/)
{
    using namespace voltrace;

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&controls);

    RegisterShellMessages();

    // The instance check comes before the store is made: a second start must neither
    // load nor, at its exit, save the file that the running program owns.
    const std::string dataPath = MakeDataPath(DataDirectory());
    CSingleInstance instance(dataPath);
    if (!instance.IsFirst()) {
        instance.BringRunningToFront(g_trayMessage);
        return 0;
    }
    if (instance.HoldsMutex()) {
        // Only this program saves the data file now, so any temporary file beside it is
        // one that a killed save left.
        RemoveLeftoverTemporaries(dataPath);
    }

    // The window's store, loaded from the working directory at start; the path is fixed
    // from then on.
    const SystemClock clock;
    CProfileStore store(clock, dataPath);
    CSystemPowerSource powerSource;
    CKeepAwake keepAwake;
    MonitorServices services{store, clock, powerSource, keepAwake};
    // The Windows program is always a bare start: warnings only where this file turns them on.
    services.settingsPath = DefaultWarnSettingsPath();
    CMonitorDlg dialog(services, module);
    dialog.m_onCreated = [&instance](HWND window) { instance.PublishWindow(window); };
    dialog.DoModal();

    // The window made the exit-time save when it ended by Escape, Close or the session's
    // end; this one is for a window that could not be made or whose loop ended otherwise
    // (a quit message). A second call repeats the first one's result and writes nothing.
    store.SaveAtExit();
    return 0;
}
