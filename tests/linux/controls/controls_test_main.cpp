// SPDX-License-Identifier: MIT
#include "tests/support/private_qt_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace voltrace;

// The widget tests need a QApplication: offscreen, with a private runtime directory
// and no accessibility bridge, also when the test list is read by ctest.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const PrivateQtEnvironment environment;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
