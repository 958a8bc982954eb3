// SPDX-License-Identifier: MIT
#include "core/profile_store.h"
#include "linux/shell/exit_signals.h"
#include "linux/shell/monitor_app.h"

#include <QtGlobal>

using namespace voltrace;

int main(int argc, char** argv)
{
    // The window repaints a few small places once a second. Plain image transfers to the
    // X server need no completion events, where shared-memory ones wake two threads per
    // repaint; the user's own setting is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // The process-wide objects in their order: the application, then the profile store
    // with its load from the working directory. The tray's activations arrive as Qt
    // signals, so no callback message is registered.
    CMonitorApp app(argc, argv);
    GetProfileStore();
    // Termination signals and the session's end close the window the ordinary way,
    // so the store's exit-time save (when it is destroyed) happens once.
    InstallExitSignalHandlers(&app, [&app] { app.OnExitRequest(); });

    app.InitInstance();
    return 0;
}
