// SPDX-License-Identifier: MIT
#include "core/status_decode.h"
#include "tests/support/fake_power.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace voltrace {

namespace {

// Feeds hand-made power readings through the decoder and compares the texts, LED and gauge values,
// times and yes/no facts that come out. Most tests walk a table of cases: a reading is built from
// line status, flag and percent, decoded, and checked with the case's numbers in the failure
// message. Life times are also formatted directly from seconds, and the text that bounds their
// size is checked against a sweep of the 32-bit range. The tests share no state, so each can run
// alone.
TEST(StatusDecode, BatteryFlagTextLedAndGaugeColour)
{
    // In these tables ledBase 0 is grey, 2 red, 4 yellow and 6 green; colorState 0 is grey, 1 red,
    // 2 yellow, 3 blue and 4 green.
    struct Case {
        std::uint8_t line;
        std::uint8_t flag;
        const char* text;
        int ledBase;
        int colorState;
    };
    // Each set bit adds its word with a trailing space, so the expected texts keep that space. 254
    // is 2 + 4 + 8 + 16 + 32 + 64 + 128: four words, and red because critical is set and high is
    // not. 255 has the same bits and more, but is matched as a whole and gives "No Info".
    const Case cases[] = {
        {1, 0, "", 0, 3},                          // external power, no level bit: steady grey, blue
        {0, 0, "", 4, 3},                          // on battery: yellow LED
        {1, 6, "Low Critical ", 0, 1},             // critical wins over low: red
        {1, 2, "Low ", 0, 2},                      // yellow gauge
        {1, 9, "High Charging ", 6, 4},            // green LED and gauge
        {0, 9, "High Charging ", 4, 4},            // on battery the LED is yellow even when charging
        {1, 8, "Charging ", 6, 3},                 // charging alone: blue
        {1, 128, "Not Detected ", 0, 0},           // exactly 128: grey
        {1, 136, "Charging Not Detected ", 6, 3},  // 136 is not exactly 128: blue
        {1, 255, "No Info", 2, 0},                 // unknown: red LED, grey gauge
        {0, 255, "No Info", 2, 0},
        {1, 5, "High Critical ", 0, 4},  // high wins over critical
        {1, 112, "", 0, 3},              // bits 16, 32 and 64 are ignored
        {1, 254, "Low Critical Charging Not Detected ", 6, 1},
        {2, 1, "High ", 0, 4},  // unknown line status counts as not on battery
    };
    for (const Case& c : cases) {
        const DecodedStatus decoded = DecodePowerStatus(Reading(c.line, c.flag, 50));
        // The casts print the flag as a number; a std::uint8_t streamed as it is would come out as
        // a character.
        EXPECT_EQ(decoded.batteryFlag, c.text) << int(c.flag);
        EXPECT_EQ(decoded.ledBase, c.ledBase) << int(c.line) << "/" << int(c.flag);
        EXPECT_EQ(decoded.colorState, c.colorState) << int(c.flag);
    }
}

TEST(StatusDecode, PowerSourceAndPercent)
{
    struct Case {
        std::uint8_t line;
        const char* source;
        std::uint8_t percent;
        const char* text;
    };
    // Only 255 is an unknown percentage; 254 is not clamped to 100 and reads "254%". Line statuses
    // other than 0 and 1 all share "No Info".
    const Case cases[] = {
        {0, "Battery", 87, "87%"},   {1, "A/C Power", 0, "0%"},     {2, "No Info", 100, "100%"},
        {255, "No Info", 255, "**"}, {128, "No Info", 254, "254%"},
    };
    for (const Case& c : cases) {
        const DecodedStatus decoded = DecodePowerStatus(Reading(c.line, 1, c.percent));
        EXPECT_EQ(decoded.powerSource, c.source) << int(c.line);
        EXPECT_EQ(decoded.percent, c.text) << int(c.percent);
        // The gauge gets the raw byte, even where the text shows "**".
        EXPECT_EQ(decoded.gaugePosition, c.percent) << "255 stands as a full bar";
    }
}

TEST(StatusDecode, LifeTimes)
{
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    // Hours and minutes are both cut towards zero and each keeps its own sign: -3660 is -1 hour
    // with -60 seconds left, so "-1:-1", while -3601 leaves -1 second and gives "-1:00". A lone -1
    // is the unknown mark, not a time, whereas -59 is a time and gives "0:00".
    const Case cases[] = {
        {3599, "0:59"},
        {3600, "1:00"},
        {0, "0:00"},
        {5400, "1:30"},
        {59, "0:00"},
        {-1, "No Info"},
        {36000 + 61, "10:01"},
        {-3600, "-1:00"},
        {-90, "0:-1"},
        {-3601, "-1:00"},
        {-3660, "-1:-1"},
        {-7199, "-1:-59"},
        {-600, "0:-10"},
        {-59, "0:00"},
        {359999, "99:59"},
        {360300, "100:05"},
        {std::numeric_limits<std::int32_t>::max(), "596523:14"},
        {std::numeric_limits<std::int32_t>::min(), "-596523:-14"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLifeTime(c.seconds), c.text) << c.seconds;
    }
    // The two times differ so that swapping remaining and expected would show.
    const DecodedStatus decoded = DecodePowerStatus(Reading(0, 1, 50, 5400, 3599));
    EXPECT_EQ(decoded.remaining, "1:30");
    EXPECT_EQ(decoded.expected, "0:59");
}

// What the window reserves room for: every "h:mm" has no more digits, minus signs and
// colons than the longest one, and nothing else; the other texts are listed as they are.
TEST(StatusDecode, WidestLifeTimeTextsBoundEveryLifeTimeText)
{
    const std::array<std::string, 3> widest = WidestLifeTimeTexts();
    EXPECT_EQ(widest[1], FormatLifeTime(LIFE_TIME_UNKNOWN));
    EXPECT_EQ(widest[2], STATUS_UNAVAILABLE);
    // Each kind of character is counted apart, because an equal total length could still hide one
    // more minus sign. "-596523:-14" has eight digits, two minus signs and one colon.
    struct Counts {
        int digits = 0;
        int minus = 0;
        int colons = 0;
        int others = 0;
    };
    auto count = [](const std::string& text) {
        Counts c;
        for (char ch : text) {
            if (ch >= '0' && ch <= '9') {
                ++c.digits;
            } else if (ch == '-') {
                ++c.minus;
            } else if (ch == ':') {
                ++c.colons;
            } else {
                ++c.others;
            }
        }
        return c;
    };
    const Counts bound = count(widest[0]);
    EXPECT_EQ(bound.others, 0);
    // The ends of the range, and the values around which the sign or the hour figure changes; -2
    // is the first negative time below the unknown mark.
    std::vector<std::int32_t> seconds = {std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(),
                                         0,
                                         -2,
                                         -60,
                                         -3599,
                                         -3600};
    // Across the whole range, with every minute figure from -59 to 59 on the way.
    for (std::int64_t s = std::numeric_limits<std::int32_t>::min();
         s <= std::numeric_limits<std::int32_t>::max(); s += 35791394 + 61) {
        // From each start one hour is walked in steps of 59 seconds, less than a minute, so no
        // minute figure is skipped. The sum is 64-bit, so near the upper end it is compared with
        // the limit before it is narrowed.
        for (int offset = 0; offset < 3600 && s + offset <= std::numeric_limits<std::int32_t>::max();
             offset += 59) {
            seconds.push_back(static_cast<std::int32_t>(s + offset));
        }
    }
    for (std::int32_t s : seconds) {
        // "No Info" is no "h:mm" text: its letters would count as others. It has its own entry,
        // widest[1].
        if (s == LIFE_TIME_UNKNOWN) {
            continue;
        }
        const std::string text = FormatLifeTime(s);
        const Counts c = count(text);
        EXPECT_LE(c.digits, bound.digits) << text;
        EXPECT_LE(c.minus, bound.minus) << text;
        EXPECT_LE(c.colons, bound.colons) << text;
        EXPECT_EQ(c.others, 0) << text;
    }
}

TEST(StatusDecode, DerivedFacts)
{
    struct Case {
        PowerStatusRecord status;
        bool read;
        PowerStatusFacts facts;  // percent, line, flag, charging, on battery
    };
    // A failed read makes every fact false, whatever the record holds. A flag of 255 has the
    // charging bit set but is unknown, so it is not charging. Line status 2 counts as known here,
    // although its source text is "No Info"; only 0 means on battery.
    const Case cases[] = {
        {Reading(0, 9, 50), true, {true, true, true, true, true}},
        {Reading(0, 9, 50), false, {false, false, false, false, false}},
        {Reading(1, 8, 255), true, {false, true, true, true, false}},
        {Reading(255, 8, 50), true, {true, false, true, true, false}},
        {Reading(2, 1, 50), true, {true, true, true, false, false}},
        {Reading(0, 255, 50), true, {true, true, false, false, true}},
    };
    for (const Case& c : cases) {
        const PowerStatusFacts facts = DerivePowerStatusFacts(c.status, c.read);
        const auto label = ::testing::Message()
                           << int(c.status.ACLineStatus) << "/" << int(c.status.BatteryFlag) << "/"
                           << int(c.status.BatteryLifePercent) << " read " << c.read;
        EXPECT_EQ(facts.percentKnown, c.facts.percentKnown) << label;
        EXPECT_EQ(facts.lineKnown, c.facts.lineKnown) << label;
        EXPECT_EQ(facts.flagKnown, c.facts.flagKnown) << label;
        EXPECT_EQ(facts.charging, c.facts.charging) << label;
        EXPECT_EQ(facts.onBattery, c.facts.onBattery) << label;
    }
}

}  // namespace

}  // namespace voltrace
