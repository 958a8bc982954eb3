// SPDX-License-Identifier: MIT
#include "core/profile_store.h"

#include "core/atomic_file.h"
#include "core/clock_arithmetic.h"
#include "core/data_file.h"

#include <algorithm>
#include <utility>

namespace voltrace {

CProfileStore::CProfileStore(const IClock& clock, std::string dataPath)
    : m_dataPath(std::move(dataPath)), m_clock(clock)
{
    ResetToDefaults();
    Load(m_dataPath);
    const std::int32_t now = ToStartTime(m_clock.Now());
    m_startTime[CURVE_CHARGE] = now;
    m_startTime[CURVE_DISCHARGE] = now;
}

CProfileStore::CProfileStore(const IClock& clock, std::string dataPath, ReadOnly)
    : CProfileStore(clock, std::move(dataPath))
{
    m_readOnly = true;
}

void CProfileStore::ResetToDefaults()
{
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        m_writePos[curve] = 0;
        m_active[curve] = 0;
    }
    for (int i = 0; i < SAMPLES_PER_CURVE; ++i) {
        const double x = static_cast<double>(i);
        m_value[CURVE_CHARGE][i] = std::clamp(0.5 * x, 0.0, 200.0);
        m_value[CURVE_DISCHARGE][i] = std::clamp(0.8 * x, 0.0, 100.0);
        m_state[CURVE_CHARGE][i] = SAMPLE_PROJECTED;
        m_state[CURVE_DISCHARGE][i] = SAMPLE_PROJECTED;
    }
    const std::int32_t now = ToStartTime(m_clock.Now());
    m_startTime[CURVE_CHARGE] = now;
    m_startTime[CURVE_DISCHARGE] = now;
}

bool CProfileStore::Load(const std::string& path)
{
    std::string bytes;
    const bool opened = ReadFilePrefix(path, DATA_FILE_SIZE, bytes);
    if (opened) {
        DecodeDataFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), *this);
    }
    SanitizeLoadedSamples(*this);
    return opened;
}

SaveResult CProfileStore::Save(const std::string& path)
{
    m_lastSaveError = 0;
    if (m_readOnly) {
        return SaveResult::NotWritten;
    }
    // Something other than a file under the data file's name is never replaced.
    if (HoldsOtherThanAFile(path)) {
        return SaveResult::NotAFile;
    }
    const DataFileBytes bytes = EncodeDataFile(*this);
    // A failed save leaves the old file whole; the caller decides whether to tell, and
    // the next save tries again.
    return ReplaceFileAtomically(path, bytes.data(), bytes.size(), &m_lastSaveError) ? SaveResult::Saved
                                                                                     : SaveResult::NotWritten;
}

SaveResult CProfileStore::SaveNow()
{
    return Save(m_dataPath);
}

SaveResult CProfileStore::SaveAtExit()
{
    if (m_savedAtExit) {
        return m_exitSaveResult;
    }
    m_savedAtExit = true;
    m_exitSaveResult = Save(m_dataPath);
    return m_exitSaveResult;
}

}  // namespace voltrace
