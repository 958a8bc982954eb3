// SPDX-License-Identifier: MIT
#include "linux/app/monitor_app.h"
#include "tests/support/private_qt_environment.h"

#include <gtest/gtest.h>

using namespace voltrace;

// One offscreen application object for the whole suite, as the program has one.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateQtEnvironment environment;

    CMonitorApp app(argc, argv);
    return RUN_ALL_TESTS();
}
