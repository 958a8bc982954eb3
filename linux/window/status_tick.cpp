// SPDX-License-Identifier: MIT
#include "linux/window/status_tick.h"

#include "linux/window/status_panel.h"
#include "linux/window/window_tray.h"

namespace voltrace {

CStatusTick::CStatusTick(IPowerSource& powerSource, IKeepAwake& keepAwake, CProfileStore& store,
                         const IClock& clock, CStatusPanel& panel, CWindowTray& tray, QObject& timerParent)
    : m_store(store), m_recorder(store, clock), m_monitor(powerSource, keepAwake, m_recorder), m_panel(panel),
      m_tray(tray), m_timer(&timerParent)
{
    m_monitor.SetKeepAwake(false);
    m_timer.setObjectName(QLatin1String(STATUS_TICK_TIMER));
    // A coarse timer (Qt's default, named here): Qt moves each tick by up to 5 % onto a round
    // fraction of the second, where the tray check and other programs' coarse timers wake
    // too, so that their wake-ups fall together.
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CStatusTick::OnTick);
    m_timer.start(1000);
}

void CStatusTick::OnTick()
{
    const StatusValue& value = m_monitor.OnSecondTick();
    m_panel.Apply(value);
    if (value.setTrayTip) {
        m_tray.SetTip(value.trayTip);
    }
    // The save comes last, as the tick's own last step.
    if (value.saveDue) {
        emit profilesSaved(m_store.SaveNow());
    }
    // Every successful read, and only such a read, sets the tray tip.
    emit powerStatusTicked(m_monitor.m_powerStatus, value.setTrayTip);
}

}  // namespace voltrace
