// SPDX-License-Identifier: MIT
#include "core/status_monitor.h"

#include "core/status_decode.h"
#include "core/tray_rules.h"

#include <utility>

namespace voltrace {

namespace {

constexpr int SAVE_EVERY_TICKS = 300;  // five minutes at one tick a second

}  // namespace

CStatusMonitor::CStatusMonitor(IPowerSource& source, IKeepAwake& keepAwake, IRecorder& recorder)
    : m_source(source), m_keepAwakeRequest(keepAwake), m_recorder(recorder)
{
    m_value.trayTip = TRAY_FIRST_TIP;
}

const StatusValue& CStatusMonitor::OnSecondTick()
{
    if (m_keepAwake) {
        m_keepAwakeRequest.RequestKeepAwake();
    }
    const bool statusRead = m_source.ReadPowerStatus(m_powerStatus);
    const PowerStatusFacts facts = DerivePowerStatusFacts(m_powerStatus, statusRead);

    // The LED alternates on every tick, also while the status cannot be read.
    m_ledBlink = !m_ledBlink;

    // The line status need not be known: unknown counts as not on battery.
    const bool usable = statusRead && facts.percentKnown && facts.flagKnown;
    m_value.repaintPlot = usable ? m_recorder.RecordTick(facts.charging ? 1 : 0, facts.onBattery ? 1 : 0,
                                                         m_powerStatus.BatteryLifePercent)
                                 : m_recorder.HoldTick();

    UpdateStatusPanel(statusRead);
    // The image of the LED's colour (kept by a failed read) in its blink of this tick.
    m_value.ledImage = LedImage();

    s_saveTickCount = (s_saveTickCount + 1) % SAVE_EVERY_TICKS;
    m_value.saveDue = s_saveTickCount == 0;
    return m_value;
}

void CStatusMonitor::UpdateStatusPanel(bool statusRead)
{
    StatusValue& v = m_value;
    if (!statusRead) {
        // The gauge keeps its bar and colour, the LED its colour, the tooltip its text.
        v.gaugeEnabled = false;
        v.setTrayTip = false;
        v.powerSource = STATUS_UNAVAILABLE;
        v.batteryFlag = STATUS_UNAVAILABLE;
        v.percent = PERCENT_UNKNOWN_TEXT;
        v.remaining = STATUS_UNAVAILABLE;
        v.expected = STATUS_UNAVAILABLE;
        v.panelChanged = true;
        m_decodedStatus.reset();
        return;
    }

    v.setTrayTip = true;
    v.gaugeEnabled = true;
    v.panelChanged = m_decodedStatus != m_powerStatus;
    if (!v.panelChanged) {
        return;
    }
    m_decodedStatus = m_powerStatus;
    DecodedStatus decoded = DecodePowerStatus(m_powerStatus);
    m_ledBase = decoded.ledBase;
    v.trayTip = decoded.percent;
    v.gaugePosition = decoded.gaugePosition;
    v.gaugeColorState = decoded.colorState;
    v.powerSource = std::move(decoded.powerSource);
    v.batteryFlag = std::move(decoded.batteryFlag);
    v.percent = std::move(decoded.percent);
    v.remaining = std::move(decoded.remaining);
    v.expected = std::move(decoded.expected);
}

}  // namespace voltrace
