// SPDX-License-Identifier: MIT
#include "core/clock.h"

#include <chrono>

namespace voltrace {

// Truncates the system clock's time since its epoch to a count of seconds.
std::int64_t SystemClock::Now() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace voltrace
