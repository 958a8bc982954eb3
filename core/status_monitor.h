// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/sample_recorder.h"

#include <functional>
#include <string>

namespace voltrace {

// Control numbers of the status panel.
inline constexpr int IDC_POWER_SOURCE = 1002;
inline constexpr int IDC_BATTERY_FLAG = 1003;
inline constexpr int IDC_PERCENT = 1004;
inline constexpr int IDC_LIFE_REMAINING = 1005;
inline constexpr int IDC_LIFE_EXPECTED = 1006;

// The window side of the status tick: what the main window does with the results.
class IStatusView {
public:
    virtual ~IStatusView() = default;
    virtual void SetItemText(int controlId, const std::string& text) = 0;
    virtual bool IsGaugeEnabled() const = 0;
    virtual void EnableGauge(bool enable) = 0;
    virtual void SetGaugePosition(int position) = 0;
    virtual void SetGaugeColorState(int state) = 0;  // repaints only on a change
    virtual void SetTrayTip(const std::string& tip) = 0;
    virtual void InvalidateLed() = 0;   // the LED's place, without erasing
    virtual void InvalidatePlot() = 0;  // the whole plot, without erasing
};

// The 1-second tick: keep-awake request, read, LED blink, recorder, status panel and
// the periodic save. Holds the window's power status snapshot and LED state.
class CStatusMonitor {
public:
    CStatusMonitor(IPowerSource& source, IKeepAwake& keepAwake, IRecorder& recorder, IStatusView& view,
                   std::function<void()> saveNow);

    void OnSecondTick();
    void UpdateStatusPanel(bool statusRead);
    // The LED image to draw: m_ledBase plus 1 while m_ledBlink is set (always 0..7).
    int LedImage() const { return m_ledBase + (m_ledBlink ? 1 : 0); }

    PowerStatusRecord m_powerStatus{};
    bool m_keepAwake = false;
    bool m_ledBlink = false;
    int m_ledBase = 0;
    int s_saveTickCount = 0;  // 1-second ticks modulo 300; never reset

private:
    IPowerSource& m_source;
    IKeepAwake& m_keepAwakeRequest;
    IRecorder& m_recorder;
    IStatusView& m_view;
    std::function<void()> m_saveNow;
};

}  // namespace voltrace
