#include "print_fixture.h"
#include "private_qt_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

// Runs the tests among offscreen widgets with the fixture palette.
int main(int argc, char** argv)
{
    const PrivateQtEnvironment environment;
    QApplication app(argc, argv);
    UseFixturePalette();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
