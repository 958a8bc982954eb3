// SPDX-License-Identifier: MIT
#include "linux/cli/autostart.h"
#include "linux/cli/command_line.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

TEST(CommandLine, OptionsGiveTheirModeAndConflictsAreErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        ProgramMode mode;
        DataLocation location;
        StatusFormat format;
    };
    using M = ProgramMode;
    using L = DataLocation;
    using F = StatusFormat;
    const Case cases[] = {
        {{}, M::WINDOW, L::WORKING_DIRECTORY, F::TEXT},
        {{"--xdg"}, M::WINDOW, L::XDG, F::TEXT},
        {{"--data-dir", "/d"}, M::WINDOW, L::DIRECTORY, F::TEXT},
        {{"--data-dir=/d", "-platform", "xcb"}, M::WINDOW, L::DIRECTORY, F::TEXT},
        {{"--help"}, M::HELP, L::WORKING_DIRECTORY, F::TEXT},
        {{"-h"}, M::HELP, L::WORKING_DIRECTORY, F::TEXT},
        {{"--version"}, M::VERSION, L::WORKING_DIRECTORY, F::TEXT},
        {{"--autostart", "on"}, M::AUTOSTART, L::WORKING_DIRECTORY, F::TEXT},
        {{"--status", "--xdg"}, M::STATUS, L::XDG, F::TEXT},
        {{"--json"}, M::STATUS, L::WORKING_DIRECTORY, F::JSON},
        {{"--format", "waybar"}, M::STATUS, L::WORKING_DIRECTORY, F::WAYBAR},
        {{"--watch", "--format", "waybar"}, M::WATCH, L::WORKING_DIRECTORY, F::WAYBAR},
        {{"--watch", "--json", "--data-dir", "x"}, M::WATCH, L::DIRECTORY, F::JSON},
        {{"--export-csv", "-"}, M::EXPORT_CSV, L::WORKING_DIRECTORY, F::TEXT},
        {{"--bogus"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"extra"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--xdg", "--data-dir", "/d"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--autostart", "maybe"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--autostart", "on", "--status"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--watch"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--format", "xml"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--json", "--format", "waybar"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health", "--xdg"}, M::HEALTH, L::XDG, F::TEXT},
        {{"--health-plot", "c.svg"}, M::HEALTH_PLOT, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--what", "health"}, M::EXPORT_CSV, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--what", "profiles"}, M::EXPORT_CSV, L::WORKING_DIRECTORY, F::TEXT},
        {{"--export-csv", "-", "--what", "wear"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--what", "health"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health", "--json"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health", "--health-plot", "c.svg"}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
        {{"--health-plot", ""}, M::USAGE_ERROR, L::WORKING_DIRECTORY, F::TEXT},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"voltrace"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine parsed = ParseCommandLine(arguments);
        SCOPED_TRACE(c.arguments.empty() ? std::string() : c.arguments.front());
        EXPECT_EQ(parsed.mode, c.mode) << parsed.text;
        if (c.mode != M::USAGE_ERROR) {
            EXPECT_EQ(parsed.location, c.location);
            EXPECT_EQ(parsed.format, c.format);
        } else {
            EXPECT_NE(parsed.text.find("voltrace: "), std::string::npos);
            EXPECT_EQ(parsed.text.find('\n'), std::string::npos) << "one line";
        }
    }
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", "rel/d"}).dataDir, "rel/d");
    // Names keep their bytes, also where they are no valid UTF-8.
    const std::string oddName = "caf\xe9-\xff\xfe.d";
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", oddName}).dataDir, oddName);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--export-csv=" + oddName}).exportTarget, oddName);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", "d\xc3\xa9j\xc3\xa0"}).dataDir,
              "d\xc3\xa9j\xc3\xa0");
    EXPECT_NE(ParseCommandLine({"voltrace", "extra-" + oddName}).text.find("extra-" + oddName),
              std::string::npos);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--export-csv", "out.csv"}).exportTarget, "out.csv");
    EXPECT_TRUE(ParseCommandLine({"voltrace", "--export-csv", "-", "--what", "health"}).exportHealth);
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--export-csv", "-", "--what", "profiles"}).exportHealth);
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--export-csv", "-"}).exportHealth);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--health-plot", oddName}).healthPlotTarget, oddName);
    EXPECT_TRUE(ParseCommandLine({"voltrace", "--autostart", "on"}).autostartOn);
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--autostart", "off"}).autostartOn);
}

TEST(Autostart, TheEntryStartsTheProgramWithXdgAndIsRemovedAgain)
{
    EXPECT_EQ(AutostartEntryPath("/cfg", "/home/ann"), "/cfg/autostart/io.github.voltrace.Voltrace.desktop");
    EXPECT_EQ(AutostartEntryPath("", "/home/ann"),
              "/home/ann/.config/autostart/io.github.voltrace.Voltrace.desktop");
    EXPECT_NE(AutostartEntryText("voltrace").find("\nExec=voltrace --xdg\n"), std::string::npos);
    EXPECT_NE(AutostartEntryText("/opt/my apps/voltrace").find("\nExec=\"/opt/my apps/voltrace\" --xdg\n"),
              std::string::npos);
    EXPECT_NE(AutostartEntryText("/opt/100%/voltrace").find("\nExec=\"/opt/100%%/voltrace\" --xdg\n"),
              std::string::npos);

    TempDir dir;
    const std::string entry = AutostartEntryPath(dir.File("config"), dir.File(""));
    bool ok = false;
    SetAutostart(true, entry, AutostartEntryText("voltrace"), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFileText(entry), AutostartEntryText("voltrace"));
    SetAutostart(false, entry, "", ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(fs::exists(entry));
    const std::string again = SetAutostart(false, entry, "", ok);
    EXPECT_TRUE(ok) << "removing an absent entry is no failure";
    EXPECT_NE(again.find("no login entry"), std::string::npos);
}

}  // namespace

}  // namespace voltrace
