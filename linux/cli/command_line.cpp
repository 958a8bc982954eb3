// SPDX-License-Identifier: MIT
#include "linux/cli/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace voltrace {

namespace {

// Qt's window options that take a value, and those that do not: accepted, not shown.
const char* const QT_VALUE_OPTIONS[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                        "display",  "qwindowgeometry",    "qwindowicon",   "qwindowtitle",
                                        "style",    "stylesheet",         "session",       "name",
                                        "geometry"};
const char* const QT_FLAG_OPTIONS[] = {"reverse", "widgetcount", "sync", "nograb", "dograb"};

// Each byte of an argument is carried as the character of that number (Latin-1), so
// that a name which is no valid text in the locale's encoding goes through the parser
// and comes back unchanged: the option names and keywords are plain ASCII either way.
QString FromBytes(const std::string& bytes)
{
    // The length is passed along, so the conversion does not depend on a terminating null.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToBytes(const QString& text)
{
    // Reverses FromBytes exactly. Text from elsewhere must stay within Latin-1, as the ASCII
    // messages here do, because other characters would be lost.
    return text.toLatin1().toStdString();
}

// Starts from a fresh CommandLine, so a usage error carries none of the settings read before it.
CommandLine Error(const QString& message)
{
    CommandLine result;
    result.mode = ProgramMode::UsageError;
    result.text = ToBytes("voltrace: " + message + " (see voltrace --help)");
    return result;
}

}  // namespace

// Works in a fixed order: syntax, then help and version, then the data location, then conflicts
// between modes, and last the one mode chosen. Each check relies on those before it, and the first
// problem found is the one returned. Nothing is printed or exited here; the caller acts on the
// mode.
CommandLine ParseCommandLine(const std::vector<std::string>& argumentBytes)
{
    QStringList arguments;
    for (const std::string& argument : argumentBytes) {
        arguments << FromBytes(argument);
    }
    QCommandLineParser parser;
    // "-platform xcb" as Qt spells it, and every long option with one dash or two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        "Battery monitor and recorder. Without options it opens its window and keeps its profiles in\n"
        "Voltrace.dat in the working directory.");
    // These two calls only register the options. Since parse() is used below, it is this function
    // that has to look for them and build their text.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir("data-dir", "Keep the data file Voltrace.dat in <dir>.", "dir");
    const QCommandLineOption xdg("xdg",
                                 "Keep the data file in $XDG_DATA_HOME/voltrace (~/.local/share/voltrace).");
    const QCommandLineOption autostart(
        "autostart", "Start Voltrace (with --xdg) at login, or no longer; then exit.", "on|off");
    const QCommandLineOption status("status",
                                    "Print the power status and the profile's estimate in one line; exit.");
    const QCommandLineOption json("json", "As --status, as one JSON object.");
    const QCommandLineOption format("format", "As --status, in this form: text, json or waybar.", "form");
    const QCommandLineOption watch("watch", "Print the status again whenever it changes, until ended.");
    const QCommandLineOption exportCsv(
        "export-csv", "Write both profiles as CSV to <file> (- for the output); exit.", "file");
    const QCommandLineOption what(
        "what", "With --export-csv: profiles (the default) or health, the wear history.", "what");
    const QCommandLineOption health("health",
                                    "Print each battery's capacity against its design and its trend; exit.");
    const QCommandLineOption healthPlot(
        "health-plot", "Write the recorded capacity as an SVG chart to <file>; exit.", "file");
    parser.addOptions(
        {dataDir, xdg, autostart, status, json, format, watch, exportCsv, what, health, healthPlot});
    // The value name "value" is what makes the parser take the next argument. Without it,
    // "-platform xcb" would leave xcb behind as a positional argument, which is refused below.
    for (const char* name : QT_VALUE_OPTIONS) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), "value");
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // Registered without a value name, so "-reverse --json" does not swallow --json.
    for (const char* name : QT_FLAG_OPTIONS) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // Fails on an unknown option or a missing value. This comes before help, so --help beside an
    // unknown option is still a usage error.
    if (!parser.parse(arguments)) {
        return Error(parser.errorText());
    }
    // No mode takes free arguments. "--autostart on off", for example, stops here because of the
    // leftover off.
    if (!parser.positionalArguments().isEmpty()) {
        return Error("unexpected argument " + parser.positionalArguments().first());
    }
    CommandLine result;
    // Help and version are answered before the conflict checks, so --help works even next to
    // options that exclude each other. Help wins over version when both are given.
    if (parser.isSet(help) || parser.isSet("help-all")) {
        result.mode = ProgramMode::Help;
        // Without an application object the parser does not know the program's name.
        result.text = ToBytes(parser.helpText().replace("<executable_name>", "voltrace"));
        return result;
    }
    if (parser.isSet(version)) {
        result.mode = ProgramMode::Version;
        // Name and version are those set on QCoreApplication before this call.
        result.text = ToBytes(QCoreApplication::applicationName() + " " +
                              QCoreApplication::applicationVersion() + "\n");
        return result;
    }

    // The location is settled before any mode returns, so each mode below carries it: "--health
    // --xdg" reads the wear history with the Xdg location set.
    if (parser.isSet(dataDir) && parser.isSet(xdg)) {
        return Error("--data-dir and --xdg choose the data file each; give one of them");
    }
    if (parser.isSet(dataDir)) {
        // "--data-dir=" counts as set with an empty value, which the parser accepts, so it has to
        // be caught here.
        if (parser.value(dataDir).isEmpty()) {
            return Error("--data-dir needs a directory");
        }
        result.location = DataLocation::Directory;
        result.dataDir = ToBytes(parser.value(dataDir));
    } else if (parser.isSet(xdg)) {
        result.location = DataLocation::Xdg;
    }

    // --json and --format each ask for the status by themselves, without --status.
    const bool statusMode = parser.isSet(status) || parser.isSet(json) || parser.isSet(format);
    // The status options and --watch share one count because they combine: "--watch --json" gives
    // 1 and passes, while "--watch --health" gives 2 and is refused. With at most one mode left,
    // the order of the blocks below does not matter.
    const int modes = (parser.isSet(autostart) ? 1 : 0) + (statusMode || parser.isSet(watch) ? 1 : 0) +
                      (parser.isSet(exportCsv) ? 1 : 0) + (parser.isSet(health) ? 1 : 0) +
                      (parser.isSet(healthPlot) ? 1 : 0);
    if (modes > 1) {
        return Error(
            "--autostart, the status options, --export-csv, --health and --health-plot each run alone");
    }
    // Checked before any mode returns, so "--health --what health" is refused rather than having
    // --what ignored.
    if (parser.isSet(what) && !parser.isSet(exportCsv)) {
        return Error("--what goes with --export-csv");
    }
    if (parser.isSet(health)) {
        result.mode = ProgramMode::Health;
        return result;
    }
    if (parser.isSet(healthPlot)) {
        if (parser.value(healthPlot).isEmpty()) {
            return Error("--health-plot needs a file name");
        }
        result.mode = ProgramMode::HealthPlot;
        result.healthPlotTarget = ToBytes(parser.value(healthPlot));
        return result;
    }
    if (parser.isSet(autostart)) {
        const QString value = parser.value(autostart);
        // Only the exact lower-case words pass, so the comparison below can treat anything but
        // "on" as off.
        if (value != "on" && value != "off") {
            return Error("--autostart takes on or off, not " + value);
        }
        result.mode = ProgramMode::Autostart;
        result.autostartOn = value == "on";
        return result;
    }
    if (parser.isSet(exportCsv)) {
        if (parser.value(exportCsv).isEmpty()) {
            return Error("--export-csv needs a file name, or - for the output");
        }
        // The isSet test lets an omitted --what through; its value would be empty and match
        // neither word.
        if (parser.isSet(what) && parser.value(what) != "profiles" && parser.value(what) != "health") {
            return Error("--what takes profiles or health, not " + parser.value(what));
        }
        result.mode = ProgramMode::ExportCsv;
        result.exportTarget = ToBytes(parser.value(exportCsv));
        // An omitted --what gives an empty value here, hence false and the profiles.
        result.exportHealth = parser.value(what) == "health";
        return result;
    }
    // Naming JSON twice is harmless, so "--json --format json" passes, while "--json --format
    // waybar" is a contradiction.
    if (parser.isSet(json) && parser.isSet(format) && parser.value(format) != "json") {
        return Error("--json and --format " + parser.value(format) + " ask for two forms");
    }
    if (parser.isSet(json)) {
        result.format = StatusFormat::Json;
    } else if (parser.isSet(format)) {
        // An empty form, as in "--format=", matches no name and ends in the error too.
        const QString form = parser.value(format);
        if (form == "text") {
            result.format = StatusFormat::Text;
        } else if (form == "json") {
            result.format = StatusFormat::Json;
        } else if (form == "waybar") {
            result.format = StatusFormat::Waybar;
        } else {
            return Error("--format takes text, json or waybar, not " + form);
        }
    }
    // Watch is tested first because it may come with status options: "--watch --status" watches,
    // in the format set above. --watch alone keeps the default Text.
    if (parser.isSet(watch)) {
        result.mode = ProgramMode::Watch;
    } else if (statusMode) {
        result.mode = ProgramMode::Status;
    }
    // With no mode option the result still says Window. Qt's own options leave no trace in it, so
    // "-platform xcb" also gives the window.
    return result;
}

}  // namespace voltrace
