// SPDX-License-Identifier: MIT
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The D-Bus and exit-signal tests need an event loop for the asynchronous replies and signals.
int main(int argc, char** argv)
{
    ::setenv("NO_AT_BRIDGE", "1", 1);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
