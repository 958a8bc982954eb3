// SPDX-License-Identifier: MIT
#include "core/status_monitor.h"

#include "core/status_decode.h"

#include <utility>

namespace voltrace {

namespace {

constexpr int SAVE_EVERY_TICKS = 300;  // five minutes at one tick a second

}  // namespace

CStatusMonitor::CStatusMonitor(IPowerSource& source, IKeepAwake& keepAwake, IRecorder& recorder,
                               IStatusView& view, std::function<void()> saveNow)
    : m_source(source), m_keepAwakeRequest(keepAwake), m_recorder(recorder), m_view(view),
      m_saveNow(std::move(saveNow))
{
}

void CStatusMonitor::OnSecondTick()
{
    if (m_keepAwake) {
        m_keepAwakeRequest.RequestKeepAwake();
    }
    const bool statusRead = m_source.ReadPowerStatus(m_powerStatus);
    const PowerStatusFacts facts = DerivePowerStatusFacts(m_powerStatus, statusRead);

    // The LED alternates on every tick, also while the status cannot be read.
    m_ledBlink = !m_ledBlink;
    m_view.InvalidateLed();

    // The line status need not be known: unknown counts as not on battery.
    const bool usable = statusRead && facts.percentKnown && facts.flagKnown;
    const bool redraw = usable ? m_recorder.RecordTick(facts.charging ? 1 : 0, facts.onBattery ? 1 : 0,
                                                       m_powerStatus.BatteryLifePercent)
                               : m_recorder.HoldTick();
    if (redraw) {
        m_view.InvalidatePlot();
    }

    UpdateStatusPanel(statusRead);

    s_saveTickCount = (s_saveTickCount + 1) % SAVE_EVERY_TICKS;
    if (s_saveTickCount == 0 && m_saveNow) {
        m_saveNow();
    }
}

void CStatusMonitor::UpdateStatusPanel(bool statusRead)
{
    if (!statusRead) {
        // The gauge keeps its bar and colour, the LED its colour, the tooltip its text.
        if (m_view.IsGaugeEnabled()) {
            m_view.EnableGauge(false);
        }
        m_view.SetItemText(IDC_POWER_SOURCE, STATUS_UNAVAILABLE);
        m_view.SetItemText(IDC_BATTERY_FLAG, STATUS_UNAVAILABLE);
        m_view.SetItemText(IDC_PERCENT, PERCENT_UNKNOWN_TEXT);
        m_view.SetItemText(IDC_LIFE_REMAINING, STATUS_UNAVAILABLE);
        m_view.SetItemText(IDC_LIFE_EXPECTED, STATUS_UNAVAILABLE);
        return;
    }

    const DecodedStatus decoded = DecodePowerStatus(m_powerStatus);
    m_ledBase = decoded.ledBase;
    m_view.SetTrayTip(decoded.percent);
    if (!m_view.IsGaugeEnabled()) {
        m_view.EnableGauge(true);
    }
    m_view.SetGaugePosition(decoded.gaugePosition);
    m_view.SetGaugeColorState(decoded.colorState);
    m_view.SetItemText(IDC_POWER_SOURCE, decoded.powerSource);
    m_view.SetItemText(IDC_BATTERY_FLAG, decoded.batteryFlag);
    m_view.SetItemText(IDC_PERCENT, decoded.percent);
    m_view.SetItemText(IDC_LIFE_REMAINING, decoded.remaining);
    m_view.SetItemText(IDC_LIFE_EXPECTED, decoded.expected);
}

}  // namespace voltrace
