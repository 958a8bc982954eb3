// SPDX-License-Identifier: MIT
#pragma once

#include "linux/cli/command_line.h"

namespace voltrace {

// The modes without a window: --status (and its forms), --watch and --export-csv.
// They need no display, take no lock and never write the data file. Returns the exit code.
int RunStatusMode(int& argc, char** argv, const CommandLine& commandLine);

}  // namespace voltrace
