// SPDX-License-Identifier: MIT
#pragma once

#include "linux/window/monitor_dlg.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_power.h"
#include "tests/support/profile_store_fixture.h"
#include "tests/support/recording_qt_tray_shell.h"
#include "tests/support/screen_scale.h"
#include "tests/support/window_timers.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace voltrace {

// The real main window over fakes (a scripted power source, recording keep-awake and
// tray), with a store on a data file in a private folder; not shown until a test shows it.
// It is made on a screen of device pixel ratio PixelRatio().
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_screenScale.emplace(PixelRatio());
        m_window = std::make_unique<CMonitorDlg>(MonitorServices{
            m_power, m_keepAwake, m_tray, [this] { return m_trayAvailable; }, *m_store, m_clock});
        ASSERT_EQ(m_window->devicePixelRatioF(), PixelRatio());
    }

    void TearDown() override
    {
        m_window.reset();
        m_screenScale.reset();
    }

    virtual int PixelRatio() const { return 1; }

    // One status tick on this reading (nullopt: a failed read), through the window's timer.
    void Tick(std::optional<PowerStatusRecord> reading)
    {
        m_power.script.push_back(reading);
        FireTimer(*m_window, STATUS_TICK_TIMER);
    }

    // The window's menu item of that text, nullptr if none.
    QAction* MenuAction(const QString& text) const
    {
        for (QAction* popup : m_window->MenuBar().actions()) {
            for (QAction* item : popup->menu()->actions()) {
                if (item->text() == text) {
                    return item;
                }
            }
        }
        return nullptr;
    }

    // Chooses the window's menu item of that text, as a click on it does.
    void ChooseMenuItem(const QString& text)
    {
        QAction* item = MenuAction(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        item->trigger();
    }

    // A point and a rectangle in the window's coordinates, in its screen's own pixels: as
    // a frame of the screen or a grab of the window holds them.
    QPoint DevicePoint(QPoint logical) const { return logical * PixelRatio(); }
    QRect DeviceRect(const QRect& logical) const
    {
        return QRect(logical.topLeft() * PixelRatio(), logical.size() * PixelRatio());
    }
    // The LED disc's middle, in the screen's own pixels.
    QPoint LedMiddle() const { return DevicePoint(m_window->LedRect().topLeft() + QPoint(5, 5)); }

    std::optional<ScreenScale> m_screenScale;
    TestProfileStore m_store;  // on a data file in a private folder
    FakeClock& m_clock = m_store.Clock();
    const std::string m_dataPath = m_store.DataPath();
    ScriptedPowerSource m_power;
    RecordingKeepAwake m_keepAwake;
    RecordingQtTrayShell m_tray;
    bool m_trayAvailable = true;
    std::unique_ptr<CMonitorDlg> m_window;
};

// The device pixel ratios the window's pixels are checked at.
inline const auto PIXEL_RATIOS = ::testing::Values(1, 2);

inline std::string RatioName(int ratio)
{
    return "Ratio" + std::to_string(ratio);
}

// A window fixture run once on a screen of each of PIXEL_RATIOS.
template <typename Fixture>
class AtEachPixelRatio : public Fixture, public ::testing::WithParamInterface<int> {
protected:
    int PixelRatio() const override { return GetParam(); }
};

}  // namespace voltrace
