#include "print_fixture.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs the tests among offscreen widgets with the fixture palette.
int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    UseOffscreenQt(runtime.path());
    QApplication app(argc, argv);
    UseFixturePalette();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
