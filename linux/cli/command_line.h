// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/data_location.h"
#include "linux/cli/status_format.h"

#include <string>
#include <vector>

namespace voltrace {

// What the program was asked to do.
enum class ProgramMode {
    WINDOW,       // no mode option: the window, as always
    HELP,         // --help: print the usage, exit 0
    VERSION,      // --version: print the version, exit 0
    USAGE_ERROR,  // an option the program does not take: print why, exit 2
    AUTOSTART,    // --autostart on|off: write or remove the login entry, exit
    STATUS,       // --status, --json, --format: print the status once
    WATCH,        // --watch: print the status whenever it changes
    EXPORT_CSV,   // --export-csv FILE|-: both profiles as CSV, or the wear history
    HEALTH,       // --health: each battery's wear and its trend
    HEALTH_PLOT,  // --health-plot FILE.svg: the wear history as a chart
};

struct CommandLine {
    ProgramMode mode = ProgramMode::WINDOW;
    DataLocation location = DataLocation::WORKING_DIRECTORY;
    std::string dataDir;       // --data-dir
    bool autostartOn = false;  // --autostart on
    StatusFormat format = StatusFormat::TEXT;
    std::string exportTarget;      // --export-csv: a file, or "-" for stdout
    bool exportHealth = false;     // --what health: the wear history, not the profiles
    std::string healthPlotTarget;  // --health-plot
    std::string text;              // the help or version text, or the usage error
};

// Reads the arguments (the program's name first) as the bytes the process was given:
// the paths and names in the result, and the arguments repeated in a usage error, keep
// their bytes whatever their encoding. Qt's own window options (-platform, -display,
// ...) are accepted and left to Qt.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace voltrace
