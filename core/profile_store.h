// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace voltrace {

inline constexpr int SAMPLES_PER_CURVE = 240;  // four hours, one sample a minute
inline constexpr int CURVE_CHARGE = 0;         // stores the charge percentage
inline constexpr int CURVE_DISCHARGE = 1;      // stores 100 minus the charge percentage
inline constexpr int CURVE_COUNT = 2;

// State code kept beside every sample.
inline constexpr std::int32_t SAMPLE_EMPTY = 0;      // no data, not drawn
inline constexpr std::int32_t SAMPLE_PROJECTED = 1;  // default or projected, not measured
inline constexpr std::int32_t SAMPLE_SPARE = 2;      // valid, produced by nothing; kept and drawn
inline constexpr std::int32_t SAMPLE_OLDER = 3;      // measured in an earlier recording period
inline constexpr std::int32_t SAMPLE_CURRENT = 4;    // measured since the curve last became active

// The data file: values, states and write positions of both curves, little-endian, no header.
inline constexpr std::size_t DATA_FILE_SIZE = 5768;

// Both battery profiles and the recorder's bookkeeping. One instance lives for the
// whole process (GetProfileStore); tests make their own with a fake clock.
class CProfileStore {
public:
    // Resets to the defaults, loads dataPath when it exists, then sets both start times
    // to the clock now.
    CProfileStore(const IClock& clock, std::string dataPath);
    // Saves once to m_dataPath (the exit-time save), guarded against a second call.
    ~CProfileStore();

    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    void ResetToDefaults();
    bool Load(const std::string& path);  // true when the file could be opened
    void Save(const std::string& path);  // atomic: a failed save leaves the old file whole
    void SaveNow();                      // Save(m_dataPath)
    void SaveAtExit();                   // the exit-time save, once only

    const IClock& Clock() const { return m_clock; }

    std::int32_t m_startTime[CURVE_COUNT];                 // clock second that sample 0 stands for
    double m_value[CURVE_COUNT][SAMPLES_PER_CURVE];        // sample values, charge curve first
    std::int32_t m_state[CURVE_COUNT][SAMPLES_PER_CURVE];  // sample state codes
    std::int32_t m_writePos[CURVE_COUNT];                  // next index the recorder writes, 0..240
    std::int32_t m_active[CURVE_COUNT];                    // 1 while the curve is recorded
    std::string m_dataPath;                                // full path of the data file

private:
    const IClock& m_clock;
    bool m_savedAtExit = false;
};

// The single process-wide store, created on first use from the working directory
// at that moment (the home directory when it cannot be read) with the system clock.
CProfileStore& GetProfileStore();

}  // namespace voltrace
