#include "exit_signals.h"
#include "monitor_app.h"
#include "profile_store.h"
#include "tray_icon.h"

int main(int argc, char** argv)
{
    // The process-wide objects in their order: the application, the tray's callback
    // message, then the profile store with its load from the working directory.
    CMonitorApp app(argc, argv);
    g_trayMessage = RegisterTrayMessage();
    GetProfileStore();
    // Termination signals and the session's end close the window the ordinary way,
    // so the store's exit-time save (when it is destroyed) happens once.
    InstallExitSignalHandlers(&app, [&app] { app.OnExitRequest(); });

    app.InitInstance();
    return 0;
}
