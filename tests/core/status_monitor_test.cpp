// SPDX-License-Identifier: MIT
#include "core/status_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace voltrace {

namespace {

// Every fake writes what it is asked into one shared log, so the order of the tick's
// steps can be checked across them.
using Log = std::vector<std::string>;

class FakeSource final : public IPowerSource {
public:
    explicit FakeSource(Log& log) : m_log(log) {}
    bool ReadPowerStatus(PowerStatusRecord& status) override
    {
        m_log.push_back("read");
        if (m_ok) {
            status = m_status;
        }
        return m_ok;
    }
    PowerStatusRecord m_status{};
    bool m_ok = true;

private:
    Log& m_log;
};

class FakeKeepAwake final : public IKeepAwake {
public:
    explicit FakeKeepAwake(Log& log) : m_log(log) {}
    void RequestKeepAwake() override { m_log.push_back("keepawake"); }

private:
    Log& m_log;
};

class FakeRecorder final : public IRecorder {
public:
    explicit FakeRecorder(Log& log) : m_log(log) {}
    bool RecordTick(int charging, int onBattery, std::uint8_t percent) override
    {
        m_log.push_back("record " + std::to_string(charging) + " " + std::to_string(onBattery) + " " +
                        std::to_string(percent));
        return m_changed;
    }
    bool HoldTick() override
    {
        m_log.push_back("hold");
        return m_changed;
    }
    bool m_changed = false;

private:
    Log& m_log;
};

class FakeView final : public IStatusView {
public:
    explicit FakeView(Log& log) : m_log(log) {}
    void SetItemText(int controlId, const std::string& text) override
    {
        m_log.push_back("text " + std::to_string(controlId) + " " + text);
    }
    bool IsGaugeEnabled() const override { return m_enabled; }
    void EnableGauge(bool enable) override
    {
        m_enabled = enable;
        m_log.push_back(enable ? "enable" : "disable");
    }
    void SetGaugePosition(int position) override { m_log.push_back("position " + std::to_string(position)); }
    void SetGaugeColorState(int state) override { m_log.push_back("color " + std::to_string(state)); }
    void SetTrayTip(const std::string& tip) override { m_log.push_back("tip " + tip); }
    void InvalidateLed() override { m_log.push_back("led"); }
    void InvalidatePlot() override { m_log.push_back("plot"); }
    bool m_enabled = false;

private:
    Log& m_log;
};

class Monitor : public ::testing::Test {
protected:
    Log m_log;
    FakeSource m_source{m_log};
    FakeKeepAwake m_keepAwake{m_log};
    FakeRecorder m_recorder{m_log};
    FakeView m_view{m_log};
    int m_saves = 0;
    CStatusMonitor m_monitor{m_source, m_keepAwake, m_recorder, m_view, [this] {
                                 m_log.push_back("save");
                                 ++m_saves;
                             }};

    void SetStatus(std::uint8_t line, std::uint8_t flag, std::uint8_t percent, std::int32_t life = 5400,
                   std::int32_t full = 3599)
    {
        m_source.m_status = {};
        m_source.m_status.ACLineStatus = line;
        m_source.m_status.BatteryFlag = flag;
        m_source.m_status.BatteryLifePercent = percent;
        m_source.m_status.BatteryLifeTime = life;
        m_source.m_status.BatteryFullLifeTime = full;
    }

    Log Tick()
    {
        m_log.clear();
        m_monitor.OnSecondTick();
        return m_log;
    }
};

TEST_F(Monitor, AGoodTickRunsEveryStepInOrder)
{
    SetStatus(1, 9, 87);
    m_monitor.m_keepAwake = true;
    m_recorder.m_changed = true;
    const Log expected = {
        "keepawake",
        "read",
        "led",
        "record 1 0 87",
        "plot",
        "tip 87%",
        "enable",
        "position 87",
        "color 4",
        "text 1002 A/C Power",
        "text 1003 High Charging ",
        "text 1004 87%",
        "text 1005 1:30",
        "text 1006 0:59",
    };
    EXPECT_EQ(Tick(), expected);
    EXPECT_EQ(m_monitor.m_ledBase, 6);
    EXPECT_TRUE(m_monitor.m_ledBlink);
    EXPECT_EQ(m_monitor.LedImage(), 7);
    EXPECT_EQ(m_monitor.m_powerStatus.BatteryLifePercent, 87);
}

TEST_F(Monitor, AFailedReadKeepsTheLastColoursAndStillBlinks)
{
    SetStatus(0, 1, 60);
    Tick();
    ASSERT_EQ(m_monitor.m_ledBase, 4);
    ASSERT_TRUE(m_view.m_enabled);

    m_source.m_ok = false;
    m_monitor.m_keepAwake = true;
    const Log expected = {
        "keepawake",
        "read",
        "led",
        "hold",
        "disable",
        "text 1002 Unavailable",
        "text 1003 Unavailable",
        "text 1004 **",
        "text 1005 Unavailable",
        "text 1006 Unavailable",
    };
    EXPECT_EQ(Tick(), expected);
    EXPECT_EQ(m_monitor.m_ledBase, 4);
    EXPECT_FALSE(m_monitor.m_ledBlink);
    EXPECT_EQ(m_monitor.LedImage(), 4);
    EXPECT_EQ(m_monitor.s_saveTickCount, 2) << "the save counter still advances";

    const Log again = Tick();
    EXPECT_EQ(std::count(again.begin(), again.end(), "disable"), 0) << "only an enabled gauge is disabled";
    EXPECT_EQ(m_monitor.LedImage(), 5);
}

TEST_F(Monitor, ChoosesRecordTickOrHoldTick)
{
    struct Case {
        std::uint8_t line;
        std::uint8_t flag;
        std::uint8_t percent;
        const char* call;
    };
    const Case cases[] = {
        {0, 1, 60, "record 0 1 60"},   {1, 9, 40, "record 1 0 40"},
        {0, 9, 40, "record 1 1 40"},    // charging while on battery
        {255, 8, 70, "record 1 0 70"},  // an unknown line status counts as not on battery
        {2, 1, 70, "record 0 0 70"},   {1, 255, 70, "hold"},  // unknown flag
        {1, 1, 255, "hold"},                                  // unknown percent
        {1, 128, 0, "record 0 0 0"},
    };
    for (const Case& c : cases) {
        SetStatus(c.line, c.flag, c.percent);
        const Log log = Tick();
        EXPECT_EQ(std::count(log.begin(), log.end(), c.call), 1)
            << int(c.line) << "/" << int(c.flag) << "/" << int(c.percent);
        EXPECT_EQ(std::count(log.begin(), log.end(), "plot"), 0) << "no change, no repaint";
    }
}

TEST_F(Monitor, UnknownFieldsShowNoInfo)
{
    SetStatus(255, 255, 255, -1, -1);
    const Log log = Tick();
    const Log expected = {
        "read",
        "led",
        "hold",
        "tip **",
        "enable",
        "position 255",
        "color 0",
        "text 1002 No Info",
        "text 1003 No Info",
        "text 1004 **",
        "text 1005 No Info",
        "text 1006 No Info",
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(m_monitor.m_ledBase, 2);
}

TEST_F(Monitor, SavesOnEveryThreeHundredthTick)
{
    SetStatus(1, 1, 90);
    std::vector<int> savedOn;
    for (int tick = 1; tick <= 900; ++tick) {
        const int before = m_saves;
        m_source.m_ok = tick % 7 != 0;  // failed reads count too
        m_monitor.OnSecondTick();
        if (m_saves != before) {
            EXPECT_EQ(m_saves, before + 1);
            savedOn.push_back(tick);
        }
    }
    EXPECT_EQ(savedOn, (std::vector<int>{300, 600, 900}));
    EXPECT_EQ(m_monitor.s_saveTickCount, 0);
    EXPECT_EQ(m_log.back(), "save") << "the save is the tick's last step";
}

TEST_F(Monitor, KeepAwakeOnlyWhileChecked)
{
    SetStatus(1, 1, 90);
    EXPECT_EQ(Tick().front(), "read");
    m_monitor.m_keepAwake = true;
    EXPECT_EQ(Tick().front(), "keepawake");
    m_source.m_ok = false;
    const Log failed = Tick();
    EXPECT_EQ(failed.at(0), "keepawake");
    EXPECT_EQ(failed.at(1), "read");
    m_monitor.m_keepAwake = false;
    const Log off = Tick();
    EXPECT_EQ(std::count(off.begin(), off.end(), "keepawake"), 0);
}

}  // namespace

}  // namespace voltrace
