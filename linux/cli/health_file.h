// SPDX-License-Identifier: MIT
#pragma once

#include "core/health_history.h"

#include <string>
#include <vector>

namespace voltrace {

// Today's date in the local time zone.
CivilDay LocalToday();

// The records of the wear history file; none when it is missing or cannot be read (a
// reader has nothing to show then). Only the file's last HEALTH_READ_LIMIT bytes are
// read, from the first whole line in them.
inline constexpr std::size_t HEALTH_READ_LIMIT = 4 * 1024 * 1024;
std::vector<HealthRecord> ReadHealthFile(const std::string& path);

struct HealthAppend {
    int error = 0;  // errno of the step that failed; 0 when all went well
    std::vector<HealthRecord> appended;
};

// A history file larger than this is not appended to.
inline constexpr std::size_t HEALTH_APPEND_LIMIT = 64 * 1024 * 1024;

// Adds today's records that are due (RecordsDue) to the file, made if missing: a torn
// last line left by a write that was cut short is cut off first, so the new lines never
// join it; the lines go in one write at the file's end and are flushed to the disk
// before this returns. A file that exists but is no regular file is left alone.
HealthAppend AppendDueHealthRecords(const std::string& path, const std::vector<BatteryWear>& batteries,
                                    CivilDay today);

}  // namespace voltrace
