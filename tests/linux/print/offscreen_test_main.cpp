// SPDX-License-Identifier: MIT
#include "tests/linux/print/print_fixture.h"
#include "tests/support/private_qt_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace voltrace;

// Runs the tests among offscreen widgets with the fixture palette.
int main(int argc, char** argv)
{
    const PrivateQtEnvironment environment;
    QApplication app(argc, argv);
    UseFixturePalette();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
