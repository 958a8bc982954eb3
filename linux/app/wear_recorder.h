// SPDX-License-Identifier: MIT
#pragma once

#include "core/health_history.h"

#include <QObject>
#include <QTimer>

#include <string>

namespace voltrace {

class CSystemPowerSource;

// Adds the day's wear records to the history file while the window runs: soon after the
// start and then at every check, once the date has changed, it asks the source for the
// batteries' capacities and appends what is due (at most one line a battery a day).
// A day whose figures are unknown is tried again at the next check; a write that
// fails is told on stderr once.
class CWearRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int FIRST_CHECK_MS = 3000;
    static constexpr int CHECK_INTERVAL_MS = 10 * 60 * 1000;
    // How long UPower gets to answer a wear fetch before the check gives up for now.
    static constexpr int SETTLE_MS = 1500;

    CWearRecorder(CSystemPowerSource& source, std::string healthPath, QObject* parent = nullptr);

private:
    void Check();
    void Record(CivilDay today);

    CSystemPowerSource& m_source;
    std::string m_healthPath;
    QTimer m_timer;
    CivilDay m_recordedDay = -1;
    bool m_failureTold = false;
};

}  // namespace voltrace
