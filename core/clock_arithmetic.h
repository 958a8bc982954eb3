// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace voltrace {

// A curve's start time is kept in 32 bits. The clock itself reads 64-bit seconds, so
// a start time holds the low 32 bits of a clock reading, and the arithmetic between
// start times and readings is done modulo 2^32: the difference stays right across the
// 32-bit wrap in 2038 as long as the two moments lie within 68 years of each other.

// The start-time form of a clock reading.
constexpr std::int32_t ToStartTime(std::int64_t clockSeconds)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(clockSeconds));
}

// now - startTime in seconds, signed.
constexpr std::int32_t ClockDifference(std::int64_t now, std::int32_t startTime)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(startTime));
}

// startTime moved seconds later.
constexpr std::int32_t ClockAdd(std::int32_t startTime, std::int64_t seconds)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(startTime) +
                                     static_cast<std::uint32_t>(seconds));
}

// startTime moved seconds earlier.
constexpr std::int32_t ClockSubtract(std::int32_t startTime, std::int64_t seconds)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(startTime) -
                                     static_cast<std::uint32_t>(seconds));
}

}  // namespace voltrace
