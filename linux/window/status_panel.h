// SPDX-License-Identifier: MIT
#pragma once

#include "core/status_monitor.h"

#include <map>
#include <string>

class QLabel;

namespace voltrace {

class CGaugeCtrl;
class CLedPainter;
class CPlotButton;
class CStatusLight;

// The window's controls that show a status value.
struct StatusPanelControls {
    const std::map<int, QLabel*>& texts;  // the template's texts by control number
    CGaugeCtrl& gauge;
    CStatusLight& statusLight;
    CPlotButton& plot;
    CLedPainter& led;
};

// Shows each status tick's value in the window's controls, each only where it changed
// (the LED, which blinks, every time). While the window is out of sight (hidden into the
// tray or minimised) it leaves them as they are: nobody sees them. When the window comes
// back it catches them up from the latest value before their first paint.
class CStatusPanel {
public:
    explicit CStatusPanel(const StatusPanelControls& controls);

    void Apply(const StatusValue& value);

    // The window was hidden or minimised.
    void GoOutOfSight() { m_outOfSight = true; }
    // The window is being shown again: the panel shows latest, not the value it had when
    // the window went.
    void ComeIntoSight(const StatusValue& latest);
    bool OutOfSight() const { return m_outOfSight; }

private:
    // The texts and the gauge of one status value.
    void ApplyTextsAndGauge(const StatusValue& value);
    void ApplyText(int controlId, const std::string& text);

    StatusPanelControls m_controls;
    std::map<int, std::string> m_shownTexts;  // what the texts show, by control number
    bool m_outOfSight = false;                // hidden or minimised since the last show
    bool m_plotRepaintPending = false;        // the profiles changed while out of sight
};

}  // namespace voltrace
