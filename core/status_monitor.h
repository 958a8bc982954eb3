// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/sample_recorder.h"

#include <optional>
#include <string>

namespace voltrace {

// Everything the main window shows after one 1-second tick, as plain values: each
// front-end applies it in its own idiom (Qt labels and widgets, SetDlgItemText and
// window messages). A failed read keeps the last gauge position and colour, LED base and
// tray tip in it, so applying the whole value every tick is always right.
struct StatusValue {
    std::string powerSource = "...";  // control 1002
    std::string batteryFlag = "...";  // control 1003
    std::string percent = "...";      // control 1004
    std::string remaining = "...";    // control 1005
    std::string expected = "...";     // control 1006
    bool gaugeEnabled = true;
    int gaugePosition = 0;    // the progress bar's position; 255 shows a full bar
    int gaugeColorState = 3;  // gauge colour state 0..4
    int ledImage = 0;         // LED image 0..7 (m_ledBase, plus 1 while m_ledBlink)
    // The texts, the gauge or the LED's colour may differ from the last tick's; when it is
    // false only the LED's blink moved on, and applying the rest again changes nothing.
    bool panelChanged = true;
    std::string trayTip;       // the tip the icon shows from this tick on
    bool setTrayTip = false;   // this tick sets the tip (every successful read)
    bool repaintPlot = false;  // the recorder changed the profiles
    bool saveDue = false;      // the store is written to its data file after this tick
};

// The 1-second tick: keep-awake request, read, LED blink, recorder, status panel and the
// periodic save, worked out into one StatusValue. Holds the window's power status snapshot
// and LED state.
class CStatusMonitor {
public:
    CStatusMonitor(IPowerSource& source, IKeepAwake& keepAwake, IRecorder& recorder);

    // Makes the keep-awake request (while m_keepAwake), reads, feeds the recorder and
    // returns what the window shows now. The caller applies it, then saves when saveDue.
    const StatusValue& OnSecondTick();
    // Decodes m_powerStatus into the value's texts, gauge, LED base and tray tip.
    void UpdateStatusPanel(bool statusRead);

    // The Keep Awake check box's state; false at start.
    void SetKeepAwake(bool keepAwake) { m_keepAwake = keepAwake; }
    bool KeepAwake() const { return m_keepAwake; }
    // The LED image to draw: m_ledBase plus 1 while m_ledBlink is set (always 0..7).
    int LedImage() const { return m_ledBase + (m_ledBlink ? 1 : 0); }
    // The value of the last tick (the start values before the first).
    const StatusValue& Value() const { return m_value; }

    PowerStatusRecord m_powerStatus{};
    bool m_keepAwake = false;
    bool m_ledBlink = false;
    int m_ledBase = 0;
    int s_saveTickCount = 0;  // 1-second ticks modulo 300; never reset

private:
    IPowerSource& m_source;
    IKeepAwake& m_keepAwakeRequest;
    IRecorder& m_recorder;
    StatusValue m_value;
    // The record the value's texts, gauge and LED base were last decoded from; the usual
    // tick reads the same record again and keeps them.
    std::optional<PowerStatusRecord> m_decodedStatus;
};

}  // namespace voltrace
