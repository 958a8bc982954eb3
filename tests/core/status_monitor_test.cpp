// SPDX-License-Identifier: MIT
#include "core/status_monitor.h"
#include "tests/support/fake_power.h"
#include "tests/support/status_tick_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace voltrace {

namespace {

// Drives one CStatusMonitor through scripted one-second ticks and checks both the value a tick
// yields and the calls it makes on the way. The fake recorder, power source and keep-awake append
// to one shared CallLog, so their order relative to each other can be compared as a single list. A
// test sets the reading, calls the fixture's Tick, which clears the log first, and then compares
// texts, gauge, LED, tip and log. LED phase, last tip and save counter live in the monitor and
// carry over from tick to tick, so the order of ticks within a test matters.
class FakeRecorder final : public IRecorder {
public:
    explicit FakeRecorder(CallLog& log) : m_log(log) {}
    bool RecordTick(int charging, int onBattery, std::uint8_t percent) override
    {
        // The percent is a byte, but std::to_string promotes it to int, so 87 is logged as "87"
        // and not as a character. Mains, charging, 87% gives "record 1 0 87".
        m_log.push_back("record " + std::to_string(charging) + " " + std::to_string(onBattery) + " " +
                        std::to_string(percent));
        return m_changed;
    }
    bool HoldTick() override
    {
        m_log.push_back("hold");
        return m_changed;
    }
    // One switch for both calls: RecordTick and HoldTick give the same answer until a test changes
    // it. It starts false, so a test that leaves it alone expects no plot repaint.
    bool m_changed = false;

private:
    CallLog& m_log;
};

// Gathers the five texts in panel order, so one comparison covers them all and a failure prints
// the whole set.
std::array<std::string, 5> Texts(const StatusValue& v)
{
    return {v.powerSource, v.batteryFlag, v.percent, v.remaining, v.expected};
}

class Monitor : public ::testing::Test {
protected:
    Monitor()
    {
        m_source.log = &m_log;
        m_keepAwake.log = &m_log;
    }

    // Declaration order counts here: the log and the three fakes must exist before the monitor is
    // built on them, and they are destroyed after it.
    CallLog m_log;
    ScriptedPowerSource m_source;
    RecordingKeepAwake m_keepAwake;
    FakeRecorder m_recorder{m_log};
    CStatusMonitor m_monitor{m_source, m_keepAwake, m_recorder};

    // The default times show that a text holds whole minutes, cut and not rounded: 5400 s reads
    // "1:30" and 3599 s reads "0:59". The reading stays in force for later ticks until it is
    // replaced.
    void SetStatus(std::uint8_t line, std::uint8_t flag, std::uint8_t percent, std::int32_t life = 5400,
                   std::int32_t full = 3599)
    {
        m_source.steady = Reading(line, flag, percent, life, full);
    }
    // An empty reading is a failed read. Ticks go on failing until SetStatus is called again.
    void FailReads() { m_source.steady.reset(); }

    // The tick's calls into the fakes, and the value it gave.
    CallLog Tick(StatusValue* value = nullptr)
    {
        m_log.clear();
        // The value is copied out through the pointer, so a test keeps what this tick gave even
        // after further ticks have run.
        const StatusValue& v = m_monitor.OnSecondTick();
        if (value != nullptr) {
            *value = v;
        }
        return m_log;
    }
};

TEST_F(Monitor, AGoodTickRunsEveryStepInOrderAndYieldsTheWholeValue)
{
    // Flag 9 is bit 8 (charging) plus bit 1 (high), so the text joins both words, and the trailing
    // blank belongs to it.
    SetStatus(1, 9, 87);
    m_monitor.m_keepAwake = true;
    m_recorder.m_changed = true;
    StatusValue v;
    // Keep-awake is asked before the read, and the recorder comes last because its arguments are
    // taken from the reading.
    EXPECT_EQ(Tick(&v), (CallLog{"keepawake", "read", "record 1 0 87"}));
    EXPECT_EQ(Texts(v), (std::array<std::string, 5>{"A/C Power", "High Charging ", "87%", "1:30", "0:59"}));
    EXPECT_TRUE(v.gaugeEnabled);
    EXPECT_EQ(v.gaugePosition, 87);
    EXPECT_EQ(v.gaugeColorState, 4);
    // LED image = base + blink. The blink starts off and the first tick turns it on, so base 6
    // gives image 7.
    EXPECT_EQ(v.ledImage, 7);
    EXPECT_EQ(v.trayTip, "87%");
    EXPECT_TRUE(v.setTrayTip);
    EXPECT_TRUE(v.repaintPlot);
    EXPECT_FALSE(v.saveDue);
    EXPECT_EQ(m_monitor.m_ledBase, 6);
    EXPECT_TRUE(m_monitor.m_ledBlink);
    EXPECT_EQ(m_monitor.LedImage(), 7);
    EXPECT_EQ(m_monitor.m_powerStatus.BatteryLifePercent, 87);
}

TEST_F(Monitor, BeforeTheFirstTickTheValueHoldsTheStartState)
{
    const StatusValue& v = m_monitor.Value();
    EXPECT_EQ(Texts(v), (std::array<std::string, 5>{"...", "...", "...", "...", "..."}));
    // Base 0 with the blink still off. Value() does not tick, so asking for it does not advance
    // the LED.
    EXPECT_EQ(v.ledImage, 0);
    EXPECT_EQ(v.trayTip, "Tavvy");
    EXPECT_FALSE(v.setTrayTip);
    EXPECT_EQ(v.gaugePosition, 0);
}

TEST_F(Monitor, AFailedReadKeepsTheLastColoursAndStillBlinks)
{
    // Discharging at 60% gives LED base 4. This tick also leaves the blink on, which is why the
    // failed one below is expected at 4 + 0 and the one after it at 4 + 1.
    SetStatus(0, 1, 60);
    Tick();
    ASSERT_EQ(m_monitor.m_ledBase, 4);

    FailReads();
    m_monitor.m_keepAwake = true;
    StatusValue v;
    EXPECT_EQ(Tick(&v), (CallLog{"keepawake", "read", "hold"}));
    EXPECT_EQ(Texts(v),
              (std::array<std::string, 5>{"Unavailable", "Unavailable", "**", "Unavailable", "Unavailable"}));
    EXPECT_FALSE(v.gaugeEnabled);
    EXPECT_EQ(v.gaugePosition, 60) << "the gauge keeps its bar";
    EXPECT_EQ(v.gaugeColorState, 4) << "and its colour";
    EXPECT_EQ(v.trayTip, "60%") << "the tip keeps its text";
    EXPECT_FALSE(v.setTrayTip) << "and is left alone";
    EXPECT_EQ(m_monitor.m_ledBase, 4);
    EXPECT_FALSE(m_monitor.m_ledBlink);
    EXPECT_EQ(v.ledImage, 4);
    // One good and one failed tick make 2. The count is exact because the fixture's monitor is
    // new; a count carried over from another test would show up here.
    EXPECT_EQ(m_monitor.s_saveTickCount, 2) << "the save counter still advances";

    EXPECT_EQ(Tick(&v), (CallLog{"keepawake", "read", "hold"}));
    EXPECT_EQ(v.ledImage, 5) << "the LED goes on alternating in its last colour";
    EXPECT_FALSE(v.gaugeEnabled);

    SetStatus(1, 9, 87);
    Tick(&v);
    EXPECT_TRUE(v.gaugeEnabled) << "a good read enables the gauge again";
    EXPECT_TRUE(v.setTrayTip);
}

// The texts are kept from one tick to the next while the record stays the same; whatever
// happened in between must not leave them stale.
TEST_F(Monitor, TheSameRecordAgainGivesTheSameValueAfterAnythingInBetween)
{
    // 1800 s and 3600 s give "0:30" and "1:00".
    const std::array<std::string, 5> discharging{"Battery", "Low ", "30%", "0:30", "1:00"};
    SetStatus(0, 2, 30, 1800, 3600);
    StatusValue v;
    Tick(&v);
    ASSERT_EQ(Texts(v), discharging);
    const int ledBase = m_monitor.m_ledBase;
    ASSERT_EQ(v.ledImage, ledBase + 1);

    EXPECT_TRUE(v.panelChanged);

    Tick(&v);
    EXPECT_EQ(Texts(v), discharging) << "the same record, read again";
    // panelChanged speaks for the texts alone: the tip is still to be set and the LED still
    // alternates on a tick that leaves the panel as it was.
    EXPECT_FALSE(v.panelChanged);
    EXPECT_TRUE(v.setTrayTip);
    EXPECT_EQ(v.ledImage, ledBase) << "and the LED still blinks";

    FailReads();
    Tick(&v);
    EXPECT_TRUE(v.panelChanged) << "the texts say the status is unavailable";
    // The record equals the last good one, yet the panel now shows "Unavailable". Comparing with
    // the last good record alone would find no change and leave those texts standing, so a failed
    // read has to end the reuse.
    SetStatus(0, 2, 30, 1800, 3600);
    Tick(&v);
    EXPECT_EQ(Texts(v), discharging) << "after a failed read";
    EXPECT_TRUE(v.panelChanged);
    EXPECT_TRUE(v.gaugeEnabled);
    EXPECT_EQ(v.trayTip, "30%");

    // 1740 s is 29 minutes. No other field moves, so a comparison that skipped the remaining time
    // would keep "0:30".
    SetStatus(0, 2, 30, 1740, 3600);
    Tick(&v);
    EXPECT_EQ(v.remaining, "0:29") << "a change in one field alone";
    EXPECT_TRUE(v.panelChanged);
    SetStatus(1, 2, 30, 1740, 3600);
    Tick(&v);
    EXPECT_EQ(v.powerSource, "A/C Power");
    EXPECT_TRUE(v.panelChanged);
}

TEST_F(Monitor, AFirstFailedReadKeepsTheStartTipAndTheEmptyGauge)
{
    // No good read has come before, so what a failed read keeps is the start state: the first tip,
    // an empty gauge and LED base 0, shown as 1 with the blink on.
    FailReads();
    StatusValue v;
    Tick(&v);
    EXPECT_EQ(v.trayTip, "Tavvy");
    EXPECT_FALSE(v.setTrayTip);
    EXPECT_EQ(v.gaugePosition, 0);
    EXPECT_EQ(v.ledImage, 1) << "grey, blinking on";
}

TEST_F(Monitor, TicksWalkTheDecodeTableIntoTheValue)
{
    // Mirrors the monitor's own blink: both start off and flip on each tick, whether the read
    // succeeded or not.
    bool blink = false;
    // One monitor walks the whole table, so the rows depend on their order. A row with a failed
    // read expects the colour, gauge position and tip left by the rows before it; moving or
    // inserting a row can change what later ones must expect.
    for (const StatusTickCase& tick : STATUS_TICK_WALK) {
        SCOPED_TRACE(tick.name);
        m_source.script.push_back(tick.reading);
        StatusValue v;
        const CallLog calls = Tick(&v);
        blink = !blink;
        // No "keepawake" in the list, since the setting is off unless a test turns it on.
        EXPECT_EQ(calls, (CallLog{"read", tick.recorderCall}));
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(Texts(v)[i], tick.texts[i]) << "control " << 1002 + i;
        }
        EXPECT_EQ(m_monitor.m_ledBase, tick.ledBase);
        EXPECT_EQ(v.ledImage, tick.ledBase + (blink ? 1 : 0));
        EXPECT_EQ(v.gaugeColorState, tick.colorState);
        EXPECT_EQ(v.gaugePosition, tick.gaugePosition);
        EXPECT_EQ(v.gaugeEnabled, tick.gaugeEnabled);
        EXPECT_EQ(v.trayTip, tick.tip);
        EXPECT_EQ(v.setTrayTip, tick.reading.has_value());
        EXPECT_FALSE(v.repaintPlot) << "no change, no repaint";
    }
}

TEST_F(Monitor, ChoosesRecordTickOrHoldTick)
{
    struct Case {
        std::uint8_t line;
        std::uint8_t flag;
        std::uint8_t percent;
        const char* call;
    };
    // The first recorder argument follows flag bit 8, the second is 1 only for line status 0. Flag
    // 255 has bit 8 set as well, so it must be caught as unknown before the bits are looked at, or
    // the row {1, 255, 70} would record charging. Flag 128 is a known state and is still recorded.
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
        StatusValue v;
        const CallLog log = Tick(&v);
        // Counting exact matches makes the row fail both when the wrong call was made and when the
        // right one was made twice.
        EXPECT_EQ(std::count(log.begin(), log.end(), c.call), 1)
            << int(c.line) << "/" << int(c.flag) << "/" << int(c.percent);
        EXPECT_FALSE(v.repaintPlot) << "no change, no repaint";
    }
}

TEST_F(Monitor, TheRecordersAnswerDecidesThePlotRepaint)
{
    SetStatus(1, 1, 90);
    StatusValue v;
    m_recorder.m_changed = true;
    Tick(&v);
    EXPECT_TRUE(v.repaintPlot);
    m_recorder.m_changed = false;
    Tick(&v);
    EXPECT_FALSE(v.repaintPlot) << "the flag is this tick's, not left over";
    FailReads();
    m_recorder.m_changed = true;
    Tick(&v);
    EXPECT_TRUE(v.repaintPlot) << "HoldTick's answer counts too";
}

TEST_F(Monitor, SaveIsDueOnEveryThreeHundredthTick)
{
    SetStatus(1, 1, 90);
    std::vector<int> dueOn;
    for (int tick = 1; tick <= 900; ++tick) {
        // Ticks 7 to 294 hold 42 failed reads. If those were not counted, the first save would
        // fall due on tick 349 and not on 300.
        if (tick % 7 == 0) {
            m_source.script.push_back(std::nullopt);  // failed reads count too
        }
        if (m_monitor.OnSecondTick().saveDue) {
            dueOn.push_back(tick);
        }
    }
    EXPECT_EQ(dueOn, (std::vector<int>{300, 600, 900}));
    // The counter goes back to zero on the due tick itself, so after tick 900 nothing is left
    // over.
    EXPECT_EQ(m_monitor.s_saveTickCount, 0);
}

TEST_F(Monitor, KeepAwakeOnlyWhileChecked)
{
    SetStatus(1, 1, 90);
    EXPECT_EQ(Tick().front(), "read");
    m_monitor.SetKeepAwake(true);
    EXPECT_TRUE(m_monitor.KeepAwake());
    EXPECT_EQ(Tick().front(), "keepawake");
    FailReads();
    const CallLog failed = Tick();
    EXPECT_EQ(failed.at(0), "keepawake");
    EXPECT_EQ(failed.at(1), "read");
    m_monitor.SetKeepAwake(false);
    const CallLog off = Tick();
    EXPECT_EQ(std::count(off.begin(), off.end(), "keepawake"), 0);
    // Two ticks ran with the setting on, one good and one failed. SetKeepAwake itself asks for
    // nothing; the request is renewed by each tick.
    EXPECT_EQ(m_keepAwake.requests, 2);
}

}  // namespace

}  // namespace voltrace
