#include "monitor_app.h"
#include "tray_icon.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// One offscreen application object for the whole suite, as the program has one.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir runtimeDir;
    setenv("XDG_RUNTIME_DIR", QDir::toNativeSeparators(runtimeDir.path()).toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("DISPLAY");

    CMonitorApp app(argc, argv);
    g_trayMessage = RegisterTrayMessage();
    return RUN_ALL_TESTS();
}
