// SPDX-License-Identifier: MIT
#include "linux/cli/display_check.h"

#include <cstdlib>
#include <sstream>

namespace voltrace {

namespace {

// The platform named by "-platform NAME", "--platform NAME" or "-platform=NAME"; the last wins, as in Qt.
std::string PlatformArgument(const std::vector<std::string>& arguments)
{
    std::string platform;
    // Starts at 1 to skip the program's name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The value is consumed by ++i, so it is not read as an option in turn. A -platform at the
        // very end has no value and is ignored.
        if ((argument == "-platform" || argument == "--platform") && i + 1 < arguments.size()) {
            platform = arguments[++i];
        } else if (argument.rfind("-platform=", 0) == 0 || argument.rfind("--platform=", 0) == 0) {
            platform = argument.substr(argument.find('=') + 1);
        }
    }
    return platform;
}

bool PlatformUsable(const std::string& name, const DisplayEnvironment& environment)
{
    // "xcb:option" and "wayland-egl" name their options or variants after the base name.
    const std::string base = name.substr(0, name.find(':'));
    if (base == "xcb") {
        return !environment.display.empty();
    }
    // A prefix test, so wayland-egl needs WAYLAND_DISPLAY just as wayland does.
    if (base.rfind("wayland", 0) == 0) {
        return !environment.waylandDisplay.empty();
    }
    // Other platforms, such as offscreen, need neither display variable; only an empty name is
    // refused.
    return !base.empty();
}

}  // namespace

DisplayEnvironment ReadDisplayEnvironment()
{
    // An unset variable and an empty one are treated alike.
    auto read = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    return DisplayEnvironment{read("DISPLAY"), read("WAYLAND_DISPLAY"), read("QT_QPA_PLATFORM")};
}

bool HasGraphicalSession(const DisplayEnvironment& environment, const std::vector<std::string>& arguments)
{
    // The command line outranks QT_QPA_PLATFORM; with neither, either kind of display will do.
    std::string platforms = PlatformArgument(arguments);
    if (platforms.empty()) {
        platforms = environment.qpaPlatform;
    }
    if (platforms.empty()) {
        return !environment.display.empty() || !environment.waylandDisplay.empty();
    }
    std::istringstream list(platforms);
    std::string name;
    // One usable name in the list is enough. With only DISPLAY set, "wayland;xcb" fails on the
    // first name and passes on the second, while "wayland" alone gives false.
    while (std::getline(list, name, ';')) {
        if (PlatformUsable(name, environment)) {
            return true;
        }
    }
    return false;
}

}  // namespace voltrace
