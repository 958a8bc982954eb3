// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/background_reader.h"
#include "linux/platform/power_reading.h"

#include <chrono>
#include <functional>
#include <optional>

namespace voltrace {

// Reads the power_supply tree for the status tick without ever making it wait.
//
// Every read of the tree, its listing included, runs on the worker thread of
// CBackgroundReader: the tick asks for a new reading and takes the last one finished, so
// a tick shows what the tree said at most a second or so before. A reading stands for
// the present until MAX_AGE after its read returned; a read that has not returned by then
// (firmware that hangs, or answers only after seconds) leaves the ticks without a
// reading, as a failed read does, until a read returns again.
class CSysfsPowerSource {
public:
    using ReadFunction = CBackgroundReader::ReadFunction;
    using Clock = CBackgroundReader::Clock;

    static constexpr Clock::duration MAX_AGE = std::chrono::seconds(3);

    // read runs on the worker only, and may outlive this source there (see
    // CBackgroundReader): it must own what it uses.
    explicit CSysfsPowerSource(ReadFunction read, Clock::duration maxAge = MAX_AGE);
    CSysfsPowerSource(const CSysfsPowerSource&) = delete;
    CSysfsPowerSource& operator=(const CSysfsPowerSource&) = delete;

    // Starts a first reading, so that the first tick has one.
    void Prepare();
    // The reading for this tick; returns at once.
    std::optional<PowerReading> Read();
    // Blocks until the first read has returned, or for at most timeout: for a caller that
    // has nothing to do before it has a reading. Returns whether it has returned.
    bool WaitForFirstRead(Clock::duration timeout) const { return m_thread.WaitForFirstRead(timeout); }

private:
    // Logs once when reads stop returning in time and once when they come back.
    void NoteTimeliness(bool inTime);

    CBackgroundReader m_thread;
    Clock::duration m_maxAge;
    bool m_late = false;
};

}  // namespace voltrace
