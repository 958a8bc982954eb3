// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"
#include "core/sample_recorder.h"
#include "core/status_monitor.h"

#include <QObject>
#include <QTimer>

namespace voltrace {

class CStatusPanel;
class CWindowTray;

// The name of the window's status tick timer among the window's children.
inline constexpr char STATUS_TICK_TIMER[] = "statusTickTimer";

// The window's one-second status tick: the status monitor reads and decodes the power
// status and feeds the recorder, the panel shows the value, the tray icon takes its tip,
// and every 300th tick saves the store.
class CStatusTick final : public QObject {
    Q_OBJECT
public:
    // The timer is a child of timerParent (the window), named STATUS_TICK_TIMER. It runs
    // from here on.
    CStatusTick(IPowerSource& powerSource, IKeepAwake& keepAwake, CProfileStore& store, const IClock& clock,
                CStatusPanel& panel, CWindowTray& tray, QObject& timerParent);

    const CStatusMonitor& Monitor() const { return m_monitor; }
    // The Keep Awake box's state, requested from the next tick on.
    void SetKeepAwake(bool keepAwake) { m_monitor.SetKeepAwake(keepAwake); }

signals:
    // The periodic save has run, with its outcome.
    void profilesSaved(voltrace::SaveResult result);
    // A tick has read the power status (read: the read succeeded).
    void powerStatusTicked(const voltrace::PowerStatusRecord& status, bool read);

private:
    void OnTick();

    CProfileStore& m_store;
    CSampleRecorder m_recorder;
    CStatusMonitor m_monitor;
    CStatusPanel& m_panel;
    CWindowTray& m_tray;
    // Its timer events go to the timer itself: sent to the window they would also go
    // through the window's event handling and the menu bar's filter on the window's
    // events, once a second.
    QTimer m_timer;
};

}  // namespace voltrace
