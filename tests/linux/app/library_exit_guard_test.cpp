// SPDX-License-Identifier: MIT
// The guard against libraries that end the process: each case runs in a child process
// of its own (a death test), with this test program's own exit and _exit in place.
#include "linux/app/library_exit_guard.h"
#include "linux/platform/exit_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace voltrace {

namespace {

void SaveToStderr()
{
    std::fputs("exit-time save\n", stderr);
    std::fflush(stderr);
}

// A library's thread calls _exit(7) while the window's thread runs its loop.
void ExitFromAnotherThread()
{
    int argc = 1;
    char name[] = "library_exit_guard_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject context;
    bool requested = false;
    InstallExitSignalHandlers(&context, [&requested] { requested = true; });
    ArmLibraryExitGuard(SaveToStderr, RequestExitFromAnyThread);
    std::thread([] { ::_exit(7); }).detach();
    const QDeadlineTimer deadline(4000);
    while (!requested && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::fputs(requested ? "window thread asked to leave\n" : "never asked\n", stderr);
    RunExitTimeSave();
    FinishLibraryExitGuard();
    std::fputs("went on after the guard\n", stderr);
    std::abort();
}

// The save would abort the forked child: its end must not run it.
void ForkedChildExits()
{
    ArmLibraryExitGuard([] { std::abort(); }, RequestExitFromAnyThread);
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(9);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fprintf(stderr, "child ended with %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    FinishLibraryExitGuard();
    ::_exit(6);  // disarmed: no save
}

class LibraryExitGuard : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LibraryExitGuard, AnotherThreadsExitWaitsForTheWindowThreadsSaveAndEndsWithItsStatus)
{
    EXPECT_EXIT(ExitFromAnotherThread(), ::testing::ExitedWithCode(7),
                "window thread asked to leave\nexit-time save\n$");
}

TEST_F(LibraryExitGuard, ACallOnTheWindowThreadSavesThereAndThenEndsAsAsked)
{
    EXPECT_EXIT(
        {
            ArmLibraryExitGuard(SaveToStderr, RequestExitFromAnyThread);
            ::_exit(5);
        },
        ::testing::ExitedWithCode(5), "exit-time save\n$");
    // exit also runs the exit handlers, after the save.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handlers\n", stderr); });
            ArmLibraryExitGuard(SaveToStderr, RequestExitFromAnyThread);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "exit-time save\nexit handlers\n$");
}

TEST_F(LibraryExitGuard, TheSaveRunsOnceAndNotAgainWhenALibraryEndsTheProcessAfterIt)
{
    EXPECT_EXIT(
        {
            ArmLibraryExitGuard(SaveToStderr, RequestExitFromAnyThread);
            RunExitTimeSave();
            RunExitTimeSave();
            ::_exit(4);  // a library on the window's thread, during the notification's flush
        },
        ::testing::ExitedWithCode(4), "^exit-time save\n$");
}

TEST_F(LibraryExitGuard, AForkedChildAndACallAfterTheRunEndAtOnce)
{
    EXPECT_EXIT(ForkedChildExits(), ::testing::ExitedWithCode(6), "child ended with 9\n$");
}

}  // namespace

}  // namespace voltrace
