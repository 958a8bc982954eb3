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

// What a save did. The file format is the same whatever the outcome.
enum class SaveResult {
    Saved,       // the data file now holds the store
    NotWritten,  // the file could not be written; the old one, if any, is whole
    NotAFile,    // a FIFO, directory, device or a link not followed has the data file's name: left alone
};

// Both battery profiles and the recorder's bookkeeping. The program's start makes the
// one store of the window and hands it to the window; tests make their own with a fake
// clock. Only an explicit call writes the data file: the front-end makes the exit-time
// save where the window ends, and a store that goes away writes nothing.
class CProfileStore {
public:
    // Resets to the defaults, loads dataPath when it exists, then sets both start times
    // to the clock now.
    CProfileStore(const IClock& clock, std::string dataPath);
    // A reader's copy: loaded the same way, but it never writes: every save is refused
    // (NotWritten), the exit-time one too. For the modes without a window.
    struct ReadOnly {};
    CProfileStore(const IClock& clock, std::string dataPath, ReadOnly);

    CProfileStore(const CProfileStore&) = delete;
    CProfileStore& operator=(const CProfileStore&) = delete;

    void ResetToDefaults();
    bool Load(const std::string& path);        // true when the file could be opened
    SaveResult Save(const std::string& path);  // atomic: a failed save leaves the old file whole
    SaveResult SaveNow();                      // Save(m_dataPath)
    SaveResult SaveAtExit();                   // the exit-time save, once only; later calls repeat its result
    // Why the last save was NotWritten (an errno value on POSIX systems, a system error
    // code on Windows, 0 where none is known); 0 after any other outcome.
    int LastSaveError() const { return m_lastSaveError; }

    const IClock& Clock() const { return m_clock; }

    // Both curves' samples as stored, charge curve first.
    using AllValues = double[CURVE_COUNT][SAMPLES_PER_CURVE];
    using AllStates = std::int32_t[CURVE_COUNT][SAMPLES_PER_CURVE];

    // Read-only views of the curves. The write position is the next index the recorder
    // writes (0..240), Active is 1 while the curve is recorded, and the start time is the
    // clock second that sample 0 stands for.
    double Value(int curve, int i) const { return m_value[curve][i]; }
    std::int32_t State(int curve, int i) const { return m_state[curve][i]; }
    const AllValues& Values() const { return m_value; }
    const AllStates& States() const { return m_state; }
    std::int32_t WritePos(int curve) const { return m_writePos[curve]; }
    std::int32_t Active(int curve) const { return m_active[curve]; }
    std::int32_t StartTime(int curve) const { return m_startTime[curve]; }

    // Single changes, for the commands and tests.
    void SetValue(int curve, int i, double value) { m_value[curve][i] = value; }
    void SetState(int curve, int i, std::int32_t state) { m_state[curve][i] = state; }
    void SetWritePos(int curve, std::int32_t writePos) { m_writePos[curve] = writePos; }
    void SetActive(int curve, std::int32_t active) { m_active[curve] = active; }
    void SetStartTime(int curve, std::int32_t startTime) { m_startTime[curve] = startTime; }

    // Write access to the whole of one curve, for the code that records, projects,
    // shifts or loads it in place.
    class CurveWriter {
    public:
        double* Values() const { return m_store.m_value[m_curve]; }
        std::int32_t* States() const { return m_store.m_state[m_curve]; }
        std::int32_t& WritePos() const { return m_store.m_writePos[m_curve]; }
        std::int32_t& Active() const { return m_store.m_active[m_curve]; }
        std::int32_t& StartTime() const { return m_store.m_startTime[m_curve]; }

    private:
        friend class CProfileStore;
        CurveWriter(CProfileStore& store, int curve) : m_store(store), m_curve(curve) {}
        CProfileStore& m_store;
        int m_curve;
    };
    CurveWriter WriteCurve(int curve) { return CurveWriter(*this, curve); }

    std::string m_dataPath;  // full path of the data file

private:
    std::int32_t m_startTime[CURVE_COUNT];
    double m_value[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::int32_t m_state[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::int32_t m_writePos[CURVE_COUNT];
    std::int32_t m_active[CURVE_COUNT];
    const IClock& m_clock;
    bool m_savedAtExit = false;
    bool m_readOnly = false;
    SaveResult m_exitSaveResult = SaveResult::Saved;
    int m_lastSaveError = 0;
};

}  // namespace voltrace
