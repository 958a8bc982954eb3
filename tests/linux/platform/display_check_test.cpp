// SPDX-License-Identifier: MIT
#include "linux/platform/display_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voltrace {

namespace {

// Checks from a table whether a window can be shown on the Qt platform asked for, where a platform
// argument outweighs QT_QPA_PLATFORM and offscreen needs no display.
TEST(DisplayCheck, AWindowNeedsADisplayOfThePlatformAskedFor)
{
    struct Case {
        DisplayEnvironment environment;
        std::vector<std::string> arguments;
        bool expected;
    };
    const std::vector<std::string> none{"voltrace"};
    // The environment columns are DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM. One usable entry
    // in a list is enough: "wayland;xcb" passes with only DISPLAY set. Text after a colon, as in
    // "xcb:nograb", does not change which display is needed.
    const Case cases[] = {
        {{"", "", ""}, none, false},
        {{":0", "", ""}, none, true},
        {{"", "wayland-0", ""}, none, true},
        {{"", "", "xcb"}, none, false},
        {{"", "wayland-0", "xcb"}, none, false},
        {{":0", "", "wayland"}, none, false},
        {{"", "wayland-0", "wayland-egl"}, none, true},
        {{":0", "", "wayland;xcb"}, none, true},
        {{"", "", "wayland;xcb"}, none, false},
        {{"", "", "offscreen"}, none, true},
        {{"", "", "xcb:nograb"}, none, false},
        {{"", "", "offscreen"}, {"voltrace", "-platform", "xcb"}, false},
        {{"", "", ""}, {"voltrace", "-platform", "offscreen"}, true},
        {{"", "", ""}, {"voltrace", "--platform=offscreen"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasGraphicalSession(c.environment, c.arguments), c.expected)
            << "DISPLAY=" << c.environment.display << " WAYLAND_DISPLAY=" << c.environment.waylandDisplay
            << " QT_QPA_PLATFORM=" << c.environment.qpaPlatform << " args " << c.arguments.size();
    }
}

}  // namespace

}  // namespace voltrace
