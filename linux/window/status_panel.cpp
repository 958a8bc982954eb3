// SPDX-License-Identifier: MIT
#include "linux/window/status_panel.h"

#include "linux/controls/gauge_ctrl.h"
#include "linux/controls/plot_button.h"
#include "linux/controls/status_light.h"
#include "linux/window/led_painter.h"
#include "res/template_102.h"

#include <QLabel>

namespace voltrace {

CStatusPanel::CStatusPanel(const StatusPanelControls& controls) : m_controls(controls)
{
    // Before the first tick the texts show the template's.
    for (const ControlTemplate& control : TEMPLATE_102.controls) {
        if (control.kind == ControlKind::StaticText && control.id > 0) {
            m_shownTexts[control.id] = control.text;
        }
    }
}

void CStatusPanel::Apply(const StatusValue& value)
{
    if (m_outOfSight) {
        m_plotRepaintPending = m_plotRepaintPending || value.repaintPlot;
        return;
    }
    if (value.panelChanged) {
        ApplyTextsAndGauge(value);
    }
    if (value.repaintPlot) {
        m_controls.plot.ProfilesChanged();
    }
    // The LED is painted at once, now that it has its colour.
    m_controls.led.Show(value.ledImage);
}

void CStatusPanel::ComeIntoSight(const StatusValue& latest)
{
    if (!m_outOfSight) {
        return;
    }
    m_outOfSight = false;
    // Each of these marks what it changes for the coming paint; a restored window whose
    // picture Qt kept repaints only that.
    ApplyTextsAndGauge(latest);
    if (m_plotRepaintPending) {
        m_plotRepaintPending = false;
        m_controls.plot.ProfilesChanged();
    }
    m_controls.led.ShowAtNextPaint(latest.ledImage);
}

void CStatusPanel::ApplyTextsAndGauge(const StatusValue& value)
{
    ApplyText(IDC_POWER_SOURCE_TEXT, value.powerSource);
    ApplyText(IDC_BATTERY_FLAG_TEXT, value.batteryFlag);
    ApplyText(IDC_PERCENT_TEXT, value.percent);
    ApplyText(IDC_LIFE_REMAINING_TEXT, value.remaining);
    ApplyText(IDC_LIFE_EXPECTED_TEXT, value.expected);
    CGaugeCtrl& gauge = m_controls.gauge;
    if (gauge.isEnabled() != value.gaugeEnabled) {
        gauge.setEnabled(value.gaugeEnabled);
    }
    // Both repaint the gauge only when they change it.
    gauge.SetPos(value.gaugePosition);
    gauge.SetColorState(value.gaugeColorState);
    // Assistive technology hears the light's colour (its pair's first image), not its blink.
    m_controls.statusLight.SetLedBase(value.ledImage / 2 * 2);
}

void CStatusPanel::ApplyText(int controlId, const std::string& text)
{
    std::string& shown = m_shownTexts[controlId];
    if (shown == text) {
        return;
    }
    shown = text;
    const auto label = m_controls.texts.find(controlId);
    if (label != m_controls.texts.end()) {
        label->second->setText(QString::fromStdString(text));
    }
}

}  // namespace voltrace
