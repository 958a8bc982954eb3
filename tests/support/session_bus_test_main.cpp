// SPDX-License-Identifier: MIT
#include "tests/support/child_process.h"
#include "tests/support/private_qt_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace voltrace;

// Runs the suite inside one offscreen QApplication with a private runtime directory and a
// private session bus of its own, so nothing outside the test is touched.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateQtEnvironment environment;

    const std::string busAddress = "unix:path=" + environment.RuntimeDirectory() + "/bus";
    auto sessionBus = std::make_unique<ChildProcess>(std::vector<std::string>{
        "dbus-daemon", "--session", "--nofork", "--address=" + busAddress, "--print-address=1"});
    const std::string printed = sessionBus->ReadLine(10000);
    if (printed.empty()) {
        sessionBus.reset();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        setenv("DBUS_SESSION_BUS_ADDRESS", printed.c_str(), 1);
    }

    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
