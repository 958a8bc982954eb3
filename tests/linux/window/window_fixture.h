// SPDX-License-Identifier: MIT
#pragma once

#include "core/data_path.h"
#include "linux/window/monitor_dlg.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/recording_qt_tray_shell.h"

#include <QTemporaryDir>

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
        ASSERT_TRUE(m_dir.isValid());
        m_dataPath = MakeDataPath(m_dir.path().toStdString());
        m_store = std::make_unique<CProfileStore>(m_clock, m_dataPath);
        m_window = std::make_unique<CMonitorDlg>(MonitorServices{
            m_power, m_keepAwake, m_tray, [this] { return m_trayAvailable; }, *m_store, m_clock});
    }

    void TearDown() override
    {
        m_window.reset();
        m_store.reset();
    }

    // One status tick on this reading (nullopt: a failed read).
    void Tick(std::optional<PowerStatusRecord> reading)
    {
        m_power.script.push_back(reading);
        m_window->OnTimer(TIMER_STATUS_TICK);
    }

    QTemporaryDir m_dir;
    std::string m_dataPath;
    FakeClock m_clock;
    std::unique_ptr<CProfileStore> m_store;
    ScriptedPowerSource m_power;
    RecordingKeepAwake m_keepAwake;
    RecordingQtTrayShell m_tray;
    bool m_trayAvailable = true;
    std::unique_ptr<CMonitorDlg> m_window;
};

}  // namespace voltrace
