// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace voltrace {

// Writes all bytes to the file descriptor, resuming after interruptions and short
// writes. False when a write fails.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size);

}  // namespace voltrace
