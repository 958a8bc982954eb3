// SPDX-License-Identifier: MIT
#pragma once

#include "linux/shell/monitor_dlg.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/profile_store_fixture.h"
#include "tests/support/recording_qt_tray_shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace voltrace {

// The real main window over fakes (a scripted power source, recording keep-awake and
// tray), with a store on a data file in a private folder; not shown until a test shows it.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = std::make_unique<CMonitorDlg>(MonitorServices{
            m_power, m_keepAwake, m_tray, [this] { return m_trayAvailable; }, *m_store, m_clock});
    }

    void TearDown() override { m_window.reset(); }

    // One status tick on this reading (nullopt: a failed read).
    void Tick(std::optional<PowerStatusRecord> reading)
    {
        m_power.script.push_back(reading);
        m_window->OnTimer(TIMER_STATUS_TICK);
    }

    TestProfileStore m_store;  // on a data file in a private folder
    FakeClock& m_clock = m_store.Clock();
    const std::string m_dataPath = m_store.DataPath();
    ScriptedPowerSource m_power;
    RecordingKeepAwake m_keepAwake;
    RecordingQtTrayShell m_tray;
    bool m_trayAvailable = true;
    std::unique_ptr<CMonitorDlg> m_window;
};

}  // namespace voltrace
