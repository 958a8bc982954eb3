// SPDX-License-Identifier: MIT
#include "linux/platform/display_check.h"

#include <cstdlib>
#include <string_view>

namespace voltrace {

namespace {

// The platform named by "-platform NAME", "--platform NAME" or "-platform=NAME"; the last wins, as in Qt.
std::string PlatformArgument(const std::vector<std::string>& arguments)
{
    std::string platform;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((argument == "-platform" || argument == "--platform") && i + 1 < arguments.size()) {
            platform = arguments[++i];
        } else if (argument.rfind("-platform=", 0) == 0 || argument.rfind("--platform=", 0) == 0) {
            platform = argument.substr(argument.find('=') + 1);
        }
    }
    return platform;
}

bool PlatformUsable(std::string_view name, const DisplayEnvironment& environment)
{
    // "xcb:option" and "wayland-egl" name their options or variants after the base name.
    const std::string_view base = name.substr(0, name.find(':'));
    if (base == "xcb") {
        return !environment.display.empty();
    }
    if (base.rfind("wayland", 0) == 0) {
        return !environment.waylandDisplay.empty();
    }
    return !base.empty();
}

}  // namespace

DisplayEnvironment ReadDisplayEnvironment()
{
    auto read = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    return DisplayEnvironment{read("DISPLAY"), read("WAYLAND_DISPLAY"), read("QT_QPA_PLATFORM")};
}

bool HasGraphicalSession(const DisplayEnvironment& environment, const std::vector<std::string>& arguments)
{
    std::string platforms = PlatformArgument(arguments);
    if (platforms.empty()) {
        platforms = environment.qpaPlatform;
    }
    if (platforms.empty()) {
        return !environment.display.empty() || !environment.waylandDisplay.empty();
    }
    // A list such as "wayland;xcb" is tried in its order, as Qt does. Split by hand: a
    // string stream would set up the C++ locale machinery in every program start.
    std::string_view rest = platforms;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        if (PlatformUsable(rest.substr(0, end), environment)) {
            return true;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

std::string DisplayNotOpenedMessage(const DisplayEnvironment& environment)
{
    std::string named;
    auto name = [&named](const char* variable, const std::string& value) {
        if (!value.empty()) {
            named += (named.empty() ? "" : ", ") + std::string(variable) + "=" + value;
        }
    };
    name("DISPLAY", environment.display);
    name("WAYLAND_DISPLAY", environment.waylandDisplay);
    name("QT_QPA_PLATFORM", environment.qpaPlatform);
    return "voltrace: the window needs a graphical session (X11 or Wayland), and none could be opened (" +
           named + ")";
}

}  // namespace voltrace
