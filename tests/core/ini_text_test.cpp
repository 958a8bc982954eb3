// SPDX-License-Identifier: MIT
#include "core/ini_text.h"

#include <gtest/gtest.h>

namespace voltrace {

namespace {

// Keys are looked up as section/name without regard to case, and a key before the first section
// has no prefix. The text mixes both line endings, and its last line has none.
TEST(IniText, ValuesKeepTheirWordsAsWritten)
{
    const CIniText ini("\xEF\xBB\xBF; the user's settings\r\n"
                       "top = level\r\n"
                       "[Warn]\r\n"
                       "  Low = 20  \r\n"
                       "critical_command = notify-send \"Battery, now\" 'a b' C:\\Tools\\x=1\r\n"
                       "# critical = 9\n"
                       "no equals sign here\n"
                       "= no key\n"
                       "empty =\n"
                       "[other]\n"
                       "low = 30\n"
                       "[warn]\n"
                       "low = 25\n"
                       "[broken\n"
                       "critical = 3");
    // An empty value differs from a missing key: the first gives "", the second nullopt. The
    // unclosed section line must also end [warn], or the last line would make warn/critical 3.
    const struct {
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"top", "level"},
        {"warn/low", "25"},  // the later one of the same name
        {"WARN/LOW", "25"},
        {"warn/critical_command", "notify-send \"Battery, now\" 'a b' C:\\Tools\\x=1"},
        {"warn/critical", std::nullopt},  // a comment
        {"warn/empty", ""},
        {"other/low", "30"},
        {"critical", "3"},  // under a section line that does not close
        {"warn/no equals sign here", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.Value(c.key), c.value) << c.key;
    }
}

TEST(IniText, EmptyOrBinaryTextHasNoKeys)
{
    EXPECT_EQ(CIniText("").Value("warn/low"), std::nullopt);
    // The length is passed because a plain pointer would stop at the first zero byte and repeat
    // the empty-text check.
    EXPECT_EQ(CIniText(std::string_view("\0\0\xff=\n[\n]", 8)).Value("warn/low"), std::nullopt);
}

}  // namespace

}  // namespace voltrace
