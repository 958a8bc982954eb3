// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace voltrace {

// Whether the tests run under continuous integration (CI=true), where every service a
// test starts for itself must start.
inline bool RunningUnderCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace voltrace

// Ends a test whose own service could not be started: a failure under CI, a skip elsewhere.
#define VOLTRACE_SKIP_OR_FAIL_WITHOUT_SERVICE(reason)                                                        \
    do {                                                                                                     \
        if (::voltrace::RunningUnderCi()) {                                                                  \
            GTEST_FAIL() << reason;                                                                          \
        }                                                                                                    \
        GTEST_SKIP() << reason;                                                                              \
    } while (false)
