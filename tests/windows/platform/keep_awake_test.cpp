// SPDX-License-Identifier: MIT
#include "windows/platform/keep_awake.h"

#include <gtest/gtest.h>

#include <vector>

namespace voltrace {

namespace {

std::vector<EXECUTION_STATE> s_requests;

EXECUTION_STATE WINAPI RecordingSetThreadExecutionState(EXECUTION_STATE state)
{
    s_requests.push_back(state);
    return ES_SYSTEM_REQUIRED;
}

TEST(KeepAwake, EachRequestResetsTheIdleTimerOnceAndHoldsNothing)
{
    s_requests.clear();
    CKeepAwake keepAwake(RecordingSetThreadExecutionState);
    EXPECT_TRUE(s_requests.empty()) << "nothing is asked before the first request";
    keepAwake.RequestKeepAwake();
    keepAwake.RequestKeepAwake();
    keepAwake.RequestKeepAwake();
    // No ES_CONTINUOUS: the machine may sleep again once the requests stop, and the
    // display is left to its own timer.
    EXPECT_EQ(s_requests,
              (std::vector<EXECUTION_STATE>{ES_SYSTEM_REQUIRED, ES_SYSTEM_REQUIRED, ES_SYSTEM_REQUIRED}));
}

TEST(KeepAwake, TheSystemCallIsTheDefault)
{
    // Wine keeps the last state it was given and hands it back from the next call.
    ::SetThreadExecutionState(ES_DISPLAY_REQUIRED);
    CKeepAwake().RequestKeepAwake();
    EXPECT_EQ(::SetThreadExecutionState(ES_DISPLAY_REQUIRED),
              static_cast<EXECUTION_STATE>(ES_SYSTEM_REQUIRED));
}

}  // namespace

}  // namespace voltrace
