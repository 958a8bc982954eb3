// SPDX-License-Identifier: MIT
#include "core/warn_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace voltrace {

namespace {

using Keys = std::map<std::string, std::string, std::less<>>;

// Checks how warning settings are read from text keys: what is accepted, what falls back to a
// default and what is reported. This helper serves the keys from a map through the lookup
// callback, where an absent key gives nullopt and a present but empty one gives an empty string,
// which is refused as a level. Each test passes a fresh problems vector, then compares the
// settings as a whole or by field and looks at the lines collected.
WarnSettings Read(const Keys& keys, bool enabledByDefault, std::vector<std::string>& problems)
{
    return ReadWarnSettings(
        [&keys](std::string_view key) -> std::optional<std::string> {
            const auto found = keys.find(key);
            return found != keys.end() ? std::optional<std::string>(found->second) : std::nullopt;
        },
        enabledByDefault, problems);
}

TEST(WarnSettings, NoKeysGiveTheDefaultsAndNoProblems)
{
    // Both values are tried because the enabled default comes from the caller, while 15, 5 and the
    // empty command are fixed.
    for (const bool byDefault : {false, true}) {
        std::vector<std::string> problems;
        const WarnSettings settings = Read({}, byDefault, problems);
        EXPECT_EQ(settings, (WarnSettings{byDefault, 15, 5, ""}));
        EXPECT_TRUE(problems.empty());
    }
}

TEST(WarnSettings, GoodValuesAreTaken)
{
    std::vector<std::string> problems;
    // Spaces around a level or the command are dropped; the one inside the command stays.
    const WarnSettings settings = Read({{"warn/enabled", "true"},
                                        {"warn/low", " 20 "},
                                        {"warn/critical", "7"},
                                        {"warn/critical_command", "  systemctl hibernate "}},
                                       false, problems);
    EXPECT_EQ(settings, (WarnSettings{true, 20, 7, "systemctl hibernate"}));
    // The message is built only on failure, when the vector has a first element.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(WarnSettings, EnabledWordsOverrideTheDefaultEitherWay)
{
    const struct {
        const char* word;
        bool enabled;
    } cases[] = {{"true", true},   {"TRUE", true},   {"1", true},  {"yes", true}, {"on", true},
                 {"false", false}, {"False", false}, {"0", false}, {"no", false}, {"off", false}};
    for (const auto& c : cases) {
        // With both defaults, one pass always starts from the opposite of the word, so an ignored
        // word would fail.
        for (const bool byDefault : {false, true}) {
            std::vector<std::string> problems;
            EXPECT_EQ(Read({{"warn/enabled", c.word}}, byDefault, problems).enabled, c.enabled) << c.word;
            EXPECT_TRUE(problems.empty()) << c.word;
        }
    }
}

// A refused value leaves its default, and its one line names the key.
TEST(WarnSettings, BadValuesKeepTheirDefaultWithOneLineNamingTheKey)
{
    // The levels are compared after single values are refused. A low of 4 alone meets the default
    // critical 5 and is refused. With critical 40 and low "zero", low first falls back to 15, then
    // 40 is above it, so both end at their defaults.
    const struct {
        Keys keys;
        const char* namedKey;
        WarnSettings expected;
    } cases[] = {
        {{{"warn/low", "ten"}}, "warn/low=ten", {true, 15, 5, ""}},
        {{{"warn/low", ""}}, "warn/low=", {true, 15, 5, ""}},
        {{{"warn/low", "12.5"}}, "warn/low=12.5", {true, 15, 5, ""}},
        {{{"warn/low", "0"}}, "warn/low=0", {true, 15, 5, ""}},
        {{{"warn/low", "100"}}, "warn/low=100", {true, 15, 5, ""}},
        {{{"warn/low", "-20"}}, "warn/low=-20", {true, 15, 5, ""}},
        {{{"warn/low", "99999999999999999999"}}, "warn/low=99999999999999999999", {true, 15, 5, ""}},
        {{{"warn/critical", "0x5"}}, "warn/critical=0x5", {true, 15, 5, ""}},
        {{{"warn/critical", "3"}, {"warn/low", "1e1"}}, "warn/low=1e1", {true, 15, 3, ""}},
        {{{"warn/enabled", "maybe"}}, "warn/enabled=maybe", {true, 15, 5, ""}},
        // The low level at or below the critical one: both levels take their defaults.
        {{{"warn/low", "5"}, {"warn/critical", "10"}}, "warn/low=5 and warn/critical=10", {true, 15, 5, ""}},
        {{{"warn/low", "8"}, {"warn/critical", "8"}}, "warn/low=8 and warn/critical=8", {true, 15, 5, ""}},
        {{{"warn/low", "4"}}, "warn/low=4", {true, 15, 5, ""}},
        {{{"warn/critical", "15"}}, "warn/critical=15", {true, 15, 5, ""}},
        {{{"warn/critical", "40"}, {"warn/low", "zero"}}, "warn/critical=40", {true, 15, 5, ""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        const WarnSettings settings = Read(c.keys, true, problems);
        EXPECT_EQ(settings, c.expected) << c.namedKey;
        // Stops here on an empty vector, since back() needs an element.
        ASSERT_FALSE(problems.empty()) << c.namedKey;
        // The last line is the one checked, as a complaint about the pair follows those about
        // single values.
        EXPECT_NE(problems.back().find(c.namedKey), std::string::npos) << problems.back();
    }
}

TEST(WarnSettings, EachRefusedKeyHasItsOwnLine)
{
    std::vector<std::string> problems;
    const WarnSettings settings =
        Read({{"warn/enabled", "sometimes"}, {"warn/low", "x"}, {"warn/critical", "200"}}, false, problems);
    // Low and critical are refused one by one, and the defaults 15 and 5 are in order, so no
    // fourth line about the pair follows.
    EXPECT_EQ(settings, (WarnSettings{false, 15, 5, ""}));
    // The size must hold before indexing; the lines come in the order enabled, low, critical, not
    // in the map's sorted order.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("warn/enabled"), std::string::npos);
    EXPECT_NE(problems[1].find("warn/low"), std::string::npos);
    EXPECT_NE(problems[2].find("warn/critical"), std::string::npos);
}

}  // namespace

}  // namespace voltrace
