// SPDX-License-Identifier: MIT
#include "linux/platform/exit_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <csignal>

namespace voltrace {

namespace {

// Lets the event loop run for a while so that late or repeated calls would show.
int CallsAfter(const int& calls, int expected, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The wait ends early once the expected count is reached, or after timeoutMs if a call never
    // comes.
    while (calls < expected && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The settling time runs even after the expected count is reached: a second call then returns
    // 2 where 1 was expected, and the comparison fails.
    QDeadlineTimer settle(200);
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return calls;
}

// Leaves the signals as the test found them, so a later kill still ends the process.
class ExitSignals : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            std::signal(signalNumber, SIG_DFL);
        }
    }
};

class ExitSignal : public ExitSignals, public ::testing::WithParamInterface<int> {};

TEST_P(ExitSignal, SignalBecomesOneExitRequestOnTheEventLoop)
{
    QObject context;
    int calls = 0;
    InstallExitSignalHandlers(&context, [&calls] { ++calls; });

    // raise() returns only after the handler has run in this thread, so a zero count on the next
    // line shows that the callback waits for the event loop.
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_EQ(calls, 0) << "the handler itself only wakes the loop";
    EXPECT_EQ(CallsAfter(calls, 1, 5000), 1);
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, ExitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST_F(ExitSignals, SignalsArrivingTogetherMakeOneRequestAndLaterOnesAnother)
{
    QObject context;
    int calls = 0;
    InstallExitSignalHandlers(&context, [&calls] { ++calls; });

    // Both signals are raised before any events are processed, so they are pending together.
    // SIGINT comes after that request was delivered and must bring the count to 2.
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    EXPECT_EQ(CallsAfter(calls, 1, 5000), 1);
    std::raise(SIGINT);
    EXPECT_EQ(CallsAfter(calls, 2, 5000), 2);
}

TEST_F(ExitSignals, InstallingAgainReplacesTheRequestInsteadOfAddingOne)
{
    QObject context;
    int first = 0;
    int second = 0;
    InstallExitSignalHandlers(&context, [&first] { ++first; });
    InstallExitSignalHandlers(&context, [&second] { ++second; });
    std::raise(SIGTERM);
    // Waiting on the second counter also gives the first callback time to run, which makes the
    // zero checked below meaningful.
    EXPECT_EQ(CallsAfter(second, 1, 5000), 1);
    EXPECT_EQ(first, 0);
}

}  // namespace

}  // namespace voltrace
