// SPDX-License-Identifier: MIT
#pragma once

#include "linux/cli/command_line.h"

namespace voltrace {

// The program's start for each mode of the command line. Returns the exit code.
int RunProgram(int& argc, char** argv);

// The window: the display check, the data file's place, one instance per data file,
// the exit signals, the clean-up of killed saves, the store, then the main window.
int RunWindowProgram(int& argc, char** argv, const CommandLine& commandLine);

// --autostart on|off.
int RunAutostart(const CommandLine& commandLine);

}  // namespace voltrace
