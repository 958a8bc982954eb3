// SPDX-License-Identifier: MIT
#pragma once

#include "linux/cli/status_format.h"
#include "linux/platform/data_location.h"

#include <string>
#include <vector>

namespace voltrace {

// What the program was asked to do.
enum class ProgramMode {
    Window,      // no mode option: the window, as always
    Help,        // --help: print the usage, exit 0
    Version,     // --version: print the version, exit 0
    UsageError,  // an option the program does not take: print why, exit 2
    Autostart,   // --autostart on|off: write or remove the login entry, exit
    Status,      // --status, --json, --format: print the status once
    Watch,       // --watch: print the status whenever it changes
    ExportCsv,   // --export-csv FILE|-: both profiles as CSV, or the wear history
    Health,      // --health: each battery's wear and its trend
    HealthPlot,  // --health-plot FILE.svg: the wear history as a chart
};

struct CommandLine {
    ProgramMode mode = ProgramMode::Window;
    DataLocation location = DataLocation::WorkingDirectory;
    std::string dataDir;       // --data-dir
    bool autostartOn = false;  // --autostart on
    StatusFormat format = StatusFormat::Text;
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
