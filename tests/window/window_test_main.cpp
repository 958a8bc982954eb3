#include "monitor_app.h"
#include "private_qt_environment.h"
#include "tray_icon.h"

#include <gtest/gtest.h>

// One offscreen application object for the whole suite, as the program has one.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateQtEnvironment environment;

    CMonitorApp app(argc, argv);
    g_trayMessage = RegisterTrayMessage();
    return RUN_ALL_TESTS();
}
