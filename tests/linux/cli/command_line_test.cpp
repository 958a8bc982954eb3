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

// Feeds argument lists to the parser and checks the parsed result field by field, then checks how
// the login entry is named, worded, written and removed. A table covers the mode, data location
// and status format of each combination, and the checks after it cover the values that options
// carry: paths, the export choice and the on or off switch. ParseCommandLine gets the program name
// as first element, as main would get it. The autostart test passes the results of
// AutostartEntryPath and AutostartEntryText to SetAutostart, which works inside a temporary
// directory and reports success through its ok argument.
TEST(CommandLine, OptionsGiveTheirModeAndConflictsAreErrors)
{
    // For a row that expects UsageError only the mode and the error text are checked; its location
    // and format are not compared.
    struct Case {
        std::vector<std::string> arguments;
        ProgramMode mode;
        DataLocation location;
        StatusFormat format;
    };
    using M = ProgramMode;
    using L = DataLocation;
    using F = StatusFormat;
    // A format option alone already selects a mode: --json or --format waybar gives Status, and
    // adding --watch turns that into Watch with the format kept. --what is accepted only beside
    // --export-csv, and two options that each choose a mode, such as --autostart and --status,
    // conflict.
    const Case cases[] = {
        {{}, M::Window, L::WorkingDirectory, F::Text},
        {{"--xdg"}, M::Window, L::Xdg, F::Text},
        {{"--data-dir", "/d"}, M::Window, L::Directory, F::Text},
        {{"--data-dir=/d", "-platform", "xcb"}, M::Window, L::Directory, F::Text},
        {{"--help"}, M::Help, L::WorkingDirectory, F::Text},
        {{"-h"}, M::Help, L::WorkingDirectory, F::Text},
        {{"--version"}, M::Version, L::WorkingDirectory, F::Text},
        {{"--autostart", "on"}, M::Autostart, L::WorkingDirectory, F::Text},
        {{"--status", "--xdg"}, M::Status, L::Xdg, F::Text},
        {{"--json"}, M::Status, L::WorkingDirectory, F::Json},
        {{"--format", "waybar"}, M::Status, L::WorkingDirectory, F::Waybar},
        {{"--watch", "--format", "waybar"}, M::Watch, L::WorkingDirectory, F::Waybar},
        {{"--watch", "--json", "--data-dir", "x"}, M::Watch, L::Directory, F::Json},
        {{"--export-csv", "-"}, M::ExportCsv, L::WorkingDirectory, F::Text},
        {{"--bogus"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"extra"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--xdg", "--data-dir", "/d"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--autostart", "maybe"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--autostart", "on", "--status"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--export-csv", "-", "--watch"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--format", "xml"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--json", "--format", "waybar"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--health", "--xdg"}, M::Health, L::Xdg, F::Text},
        {{"--health-plot", "c.svg"}, M::HealthPlot, L::WorkingDirectory, F::Text},
        {{"--export-csv", "-", "--what", "health"}, M::ExportCsv, L::WorkingDirectory, F::Text},
        {{"--export-csv", "-", "--what", "profiles"}, M::ExportCsv, L::WorkingDirectory, F::Text},
        {{"--export-csv", "-", "--what", "wear"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--what", "health"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--health", "--json"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--health", "--health-plot", "c.svg"}, M::UsageError, L::WorkingDirectory, F::Text},
        {{"--health-plot", ""}, M::UsageError, L::WorkingDirectory, F::Text},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"voltrace"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine parsed = ParseCommandLine(arguments);
        // The first row has no arguments, and front() on an empty vector is undefined, so the
        // trace falls back to an empty string.
        SCOPED_TRACE(c.arguments.empty() ? std::string() : c.arguments.front());
        EXPECT_EQ(parsed.mode, c.mode) << parsed.text;
        if (c.mode != M::UsageError) {
            EXPECT_EQ(parsed.location, c.location);
            EXPECT_EQ(parsed.format, c.format);
        } else {
            EXPECT_NE(parsed.text.find("voltrace: "), std::string::npos);
            // The message carries no newline of its own, not even at the end.
            EXPECT_EQ(parsed.text.find('\n'), std::string::npos) << "one line";
        }
    }
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", "rel/d"}).dataDir, "rel/d");
    // Names keep their bytes, also where they are no valid UTF-8.
    const std::string oddName = "caf\xe9-\xff\xfe.d";
    // The '-' and '.' after the hex escapes end them; a hex digit there would be read as part of
    // the escape.
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", oddName}).dataDir, oddName);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--export-csv=" + oddName}).exportTarget, oddName);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--data-dir", "d\xc3\xa9j\xc3\xa0"}).dataDir,
              "d\xc3\xa9j\xc3\xa0");
    // An error message quotes the offending argument with the same raw bytes.
    EXPECT_NE(ParseCommandLine({"voltrace", "extra-" + oddName}).text.find("extra-" + oddName),
              std::string::npos);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--export-csv", "out.csv"}).exportTarget, "out.csv");
    EXPECT_TRUE(ParseCommandLine({"voltrace", "--export-csv", "-", "--what", "health"}).exportHealth);
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--export-csv", "-", "--what", "profiles"}).exportHealth);
    // Without --what the export is the one that "profiles" names, not the health records.
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--export-csv", "-"}).exportHealth);
    EXPECT_EQ(ParseCommandLine({"voltrace", "--health-plot", oddName}).healthPlotTarget, oddName);
    // Mode Autostart does not tell which way to switch; autostartOn does.
    EXPECT_TRUE(ParseCommandLine({"voltrace", "--autostart", "on"}).autostartOn);
    EXPECT_FALSE(ParseCommandLine({"voltrace", "--autostart", "off"}).autostartOn);
}

TEST(Autostart, TheEntryStartsTheProgramWithXdgAndIsRemovedAgain)
{
    EXPECT_EQ(AutostartEntryPath("/cfg", "/home/ann"), "/cfg/autostart/io.github.voltrace.Voltrace.desktop");
    // An empty configuration directory falls back to .config under the home directory.
    EXPECT_EQ(AutostartEntryPath("", "/home/ann"),
              "/home/ann/.config/autostart/io.github.voltrace.Voltrace.desktop");
    // The newlines on both sides pin the whole line, so nothing may precede Exec or follow --xdg.
    EXPECT_NE(AutostartEntryText("voltrace").find("\nExec=voltrace --xdg\n"), std::string::npos);
    EXPECT_NE(AutostartEntryText("/opt/my apps/voltrace").find("\nExec=\"/opt/my apps/voltrace\" --xdg\n"),
              std::string::npos);
    // In a desktop entry's Exec line '%' starts a field code, so a literal one is doubled.
    EXPECT_NE(AutostartEntryText("/opt/100%/voltrace").find("\nExec=\"/opt/100%%/voltrace\" --xdg\n"),
              std::string::npos);

    TempDir dir;
    // The test makes neither config nor its autostart directory, so switching on has to work
    // without them.
    const std::string entry = AutostartEntryPath(dir.File("config"), dir.File(""));
    bool ok = false;
    SetAutostart(true, entry, AutostartEntryText("voltrace"), ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFileText(entry), AutostartEntryText("voltrace"));
    // Removal needs only the path; the entry text is left empty.
    SetAutostart(false, entry, "", ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(fs::exists(entry));
    const std::string again = SetAutostart(false, entry, "", ok);
    EXPECT_TRUE(ok) << "removing an absent entry is no failure";
    EXPECT_NE(again.find("no login entry"), std::string::npos);
}

}  // namespace

}  // namespace voltrace
