// SPDX-License-Identifier: MIT
// The waybar classes the manual page lists are the ones the formatter gives.
#include "linux/cli/status_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace voltrace {

namespace {

// The names of the entries (".TP" and then ".B name") of one subsection of the page.
std::set<std::string> ManualEntries(const std::string& path, const std::string& subsection)
{
    std::ifstream page(path);
    std::set<std::string> names;
    std::string line;
    bool inside = false;
    bool entryNext = false;
    while (std::getline(page, line)) {
        if (line.starts_with(".SS ") || line.starts_with(".SH ")) {
            inside = line == ".SS " + subsection;
            continue;
        }
        if (!inside) {
            continue;
        }
        if (entryNext && line.starts_with(".B ")) {
            std::string name = line.substr(3);
            for (std::size_t at = name.find("\\-"); at != std::string::npos; at = name.find("\\-")) {
                name.replace(at, 2, "-");
            }
            names.insert(name);
        }
        entryNext = line == ".TP";
    }
    return names;
}

TEST(DocumentedOutput, TheManualListsEveryWaybarClassTheFormatterGivesAndNoOther)
{
    const std::set<std::string> documented = ManualEntries(VOLTRACE_MANUAL_PAGE, "Waybar classes");
    ASSERT_FALSE(documented.empty()) << "no waybar classes found in " << VOLTRACE_MANUAL_PAGE;

    // Every reading the platform can give: each line status, flag and percent, read or not.
    std::set<std::string> given;
    for (const bool read : {false, true}) {
        for (const int line : {int(POWER_LINE_OFFLINE), int(POWER_LINE_ONLINE), 2, int(POWER_LINE_UNKNOWN)}) {
            for (int flag = 0; flag <= 255; ++flag) {
                for (int percent = 0; percent <= 255; percent = percent == 101 ? 255 : percent + 1) {
                    StatusReport report;
                    report.statusRead = read;
                    report.status.ACLineStatus = static_cast<std::uint8_t>(line);
                    report.status.BatteryFlag = static_cast<std::uint8_t>(flag);
                    report.status.BatteryLifePercent = static_cast<std::uint8_t>(percent);
                    given.insert(WaybarClass(report));
                }
            }
        }
    }
    EXPECT_EQ(documented, given);
}

}  // namespace

}  // namespace voltrace
