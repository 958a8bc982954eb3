// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace voltrace {

// What decides whether Qt can open a window, read from the process by the caller.
struct DisplayEnvironment {
    std::string display;         // $DISPLAY
    std::string waylandDisplay;  // $WAYLAND_DISPLAY
    std::string qpaPlatform;     // $QT_QPA_PLATFORM
};

// The process's own variables.
DisplayEnvironment ReadDisplayEnvironment();

// Whether the window has a place to open. A platform chosen on the command line
// (-platform NAME) or in QT_QPA_PLATFORM decides by itself, except xcb, which needs
// DISPLAY, and wayland, which needs WAYLAND_DISPLAY (a list "wayland;xcb" needs one of
// them); with no platform chosen, either variable will do. Any other platform
// (offscreen, vnc, eglfs, ...) is left to Qt.
bool HasGraphicalSession(const DisplayEnvironment& environment, const std::vector<std::string>& arguments);

// The one line the program prints when it has none.
inline constexpr const char* NO_GRAPHICAL_SESSION_MESSAGE =
    "voltrace: the window needs a graphical session (X11 or Wayland), and none was found "
    "(neither DISPLAY nor WAYLAND_DISPLAY is set)";

// The one line the program prints when a display is named but none could be opened
// (a stale DISPLAY or WAYLAND_DISPLAY); it names the variables that are set.
std::string DisplayNotOpenedMessage(const DisplayEnvironment& environment);

}  // namespace voltrace
