// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/application_id.h"

#include <string>

namespace voltrace {

// The login entry that --autostart on writes: $XDG_CONFIG_HOME/autostart (default
// ~/.config/autostart), named after the program's desktop file.
std::string AutostartEntryPath(const std::string& xdgConfigHome, const std::string& home);

// The entry's text: the program started with --xdg, so its data file is the one the
// desktop menu's entry uses. exec is the program as the entry names it.
std::string AutostartEntryText(const std::string& exec);

// The entry an installed program brings (share/voltrace/autostart beside its bin
// folder), or "" when there is none; it names the program as "voltrace".
std::string InstalledAutostartTemplate();

// The program as the entry starts it: "voltrace" when that name on PATH is this very
// program (an installed one), else this program's full path.
std::string AutostartExec();

// --autostart on: writes the entry with this text (replacing an older one, making the
// folder). --autostart off: removes it when there. Returns the one line to print, and
// sets ok.
std::string SetAutostart(bool on, const std::string& entryPath, const std::string& text, bool& ok);

}  // namespace voltrace
