// SPDX-License-Identifier: MIT
#include "linux/app/program_start.h"

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/data_path.h"
#include "core/profile_store.h"
#include "core/trusted_path_posix.h"
#include "linux/app/instance_guard.h"
#include "linux/app/library_exit_guard.h"
#include "linux/app/monitor_app.h"
#include "linux/app/save_warning.h"
#include "linux/app/shutdown_watch.h"
#include "linux/cli/autostart.h"
#include "linux/cli/standard_output.h"
#include "linux/cli/status_command.h"
#include "linux/platform/battery_warner.h"
#include "linux/platform/display_check.h"
#include "linux/platform/display_open_watch.h"
#include "linux/platform/exit_signals.h"
#include "linux/platform/lock_directory.h"
#include "linux/platform/warn_settings_file.h"

#include <QDBusConnection>
#include <QSessionManager>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace voltrace {

namespace {

// How long the exit waits for the notification about a failed save to leave.
constexpr int NOTIFICATION_FLUSH_MS = 1000;

// The first --xdg start takes over the home directory's data file, where there is one
// that can be copied, and says so where there is one that cannot.
void CopyFirstXdgDataFile(const std::string& homeFile, const std::string& xdgFile)
{
    int error = 0;
    switch (CopyHomeDataFile(homeFile, xdgFile, error)) {
    case CopyResult::Copied:
    case CopyResult::NothingToCopy: return;
    case CopyResult::NotCopyable:
        std::fprintf(stderr,
                     "voltrace: %s is not a regular file of at most %zu KiB; it is left where it is and %s "
                     "starts empty\n",
                     homeFile.c_str(), HOME_COPY_LIMIT / 1024, xdgFile.c_str());
        return;
    case CopyResult::Failed:
        std::fprintf(
            stderr,
            "voltrace: %s could not be copied to %s (%s); it is left where it is and %s starts empty\n",
            homeFile.c_str(), xdgFile.c_str(), std::strerror(error), xdgFile.c_str());
        return;
    }
}

// Whether the mode's result goes to the output, so that it fails where there is none.
bool WritesToOutput(const CommandLine& commandLine)
{
    switch (commandLine.mode) {
    case ProgramMode::Help:
    case ProgramMode::Version:
    case ProgramMode::Autostart:
    case ProgramMode::Status:
    case ProgramMode::Watch:
    case ProgramMode::Health: return true;
    case ProgramMode::HealthPlot: return false;
    case ProgramMode::ExportCsv: return commandLine.exportTarget == "-";
    case ProgramMode::UsageError:
    case ProgramMode::Window: break;
    }
    return false;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

int RunProgram(int& argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("voltrace"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VOLTRACE_VERSION));
    const bool outputMissing = FillMissingStandardStreams();
    const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    if (outputMissing && WritesToOutput(commandLine)) {
        return ReportWriteFailure("the output", EBADF);
    }
    switch (commandLine.mode) {
    case ProgramMode::Help:
    case ProgramMode::Version: return WriteOutput(commandLine.text);
    case ProgramMode::UsageError: std::fprintf(stderr, "%s\n", commandLine.text.c_str()); return 2;
    case ProgramMode::Autostart: return RunAutostart(commandLine);
    case ProgramMode::Status:
    case ProgramMode::Watch:
    case ProgramMode::ExportCsv:
    case ProgramMode::Health:
    case ProgramMode::HealthPlot: return RunStatusMode(argc, argv, commandLine);
    case ProgramMode::Window: break;
    }
    return RunWindowProgram(argc, argv, commandLine);
}

int RunAutostart(const CommandLine& commandLine)
{
    const std::string entry = AutostartEntryPath(Environment("XDG_CONFIG_HOME"), ReadDataEnvironment().home);
    // An installed program copies the entry it brings; any other names itself by its path.
    const std::string exec = AutostartExec();
    const std::string installed = exec == "voltrace" ? InstalledAutostartTemplate() : std::string();
    bool ok = false;
    const std::string line = SetAutostart(commandLine.autostartOn, entry,
                                          installed.empty() ? AutostartEntryText(exec) : installed, ok);
    if (!ok) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }
    return WriteOutput(line + "\n");
}

int RunWindowProgram(int& argc, char** argv, const CommandLine& commandLine)
{
    // Decided before Qt is asked for a window, which would abort the process.
    const DisplayEnvironment display = ReadDisplayEnvironment();
    if (!HasGraphicalSession(display, std::vector<std::string>(argv, argv + argc))) {
        std::fprintf(stderr, "%s\n", NO_GRAPHICAL_SESSION_MESSAGE);
        return 2;
    }
    const DataEnvironment environment = ReadDataEnvironment();
    const std::string directory = ChooseDataDirectory(commandLine.location, commandLine.dataDir, environment);
    // No directory is made through a link that another user could have placed; the save
    // then says why it does not write there.
    if (commandLine.location != DataLocation::WorkingDirectory && ResolveTrustedPath(directory)) {
        std::error_code error;
        if (std::filesystem::create_directories(directory, error); error) {
            std::fprintf(stderr, "voltrace: cannot make the data directory %s: %s\n", directory.c_str(),
                         error.message().c_str());
        }
    }
    const std::string dataPath = MakeDataPath(directory);

    // The window repaints a few small places once a second. Plain image transfers to the
    // X server need no completion events, where shared-memory ones wake two threads per
    // repaint; the user's own setting is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    // A display that is named but cannot be opened ends with one line, not in Qt's abort.
    CDisplayOpenWatch displayOpenWatch(DisplayNotOpenedMessage(display));
    // The program's objects in their order: the application, then the profile store
    // with its load from the data file. The tray's activations arrive as Qt signals, so
    // no callback message is registered.
    CMonitorApp app(argc, argv);
    displayOpenWatch.End();
    // Termination signals close the window the ordinary way, so the store's exit-time
    // save happens once; handled from before the store loads.
    InstallExitSignalHandlers(&app, [&app] { app.OnExitRequest(); });

    CInstanceGuard guard(QString::fromStdString(PrepareLockDirectory(Environment("XDG_RUNTIME_DIR"),
                                                                     Environment("XDG_CACHE_HOME"),
                                                                     environment.home, ::getuid())),
                         dataPath);
    switch (guard.Acquire(qgetenv("XDG_ACTIVATION_TOKEN"))) {
    case CInstanceGuard::Outcome::Shown:
        std::printf("voltrace: already running for %s; its window is shown\n", dataPath.c_str());
        return 0;
    case CInstanceGuard::Outcome::NotShown:
        std::fprintf(stderr, "voltrace: already running for %s, but its window could not be shown\n",
                     dataPath.c_str());
        return 1;
    case CInstanceGuard::Outcome::NoAnswer:
        std::fprintf(stderr,
                     "voltrace: another Voltrace holds %s and did not answer; not starting a second one\n",
                     dataPath.c_str());
        return 1;
    case CInstanceGuard::Outcome::NoLock:
        std::fprintf(stderr,
                     "voltrace: no lock could be taken for %s; a second window on it would not be noticed\n",
                     dataPath.c_str());
        break;
    case CInstanceGuard::Outcome::First: break;
    }
    if (guard.HoldsLock()) {
        // Only the lock's holder saves this file, so any temporary file beside it is a
        // killed save's.
        RemoveLeftoverTemporaries(dataPath);
    }
    if (commandLine.location == DataLocation::Xdg) {
        // Safe without the lock too: the copy never replaces a file that is there.
        CopyFirstXdgDataFile(MakeDataPath(environment.home), dataPath);
    }
    // The window's store, loaded here and saved explicitly at every way the window ends.
    const SystemClock clock;
    CProfileStore store(clock, dataPath);
    CSaveWarning warning(store);
    // From here a library that ends the process (the display went away) meets the
    // exit-time save first.
    ArmLibraryExitGuard([&warning, &store] { warning.ReportAtExit(store.SaveAtExit()); },
                        RequestExitFromAnyThread);

    // The machine's shutdown ends the window the way a termination signal does.
    const CShutdownWatch shutdownWatch(QDBusConnection::systemBus(), [&app] { app.OnExitRequest(); });
    QObject::connect(&app, &CMonitorApp::profilesSaved, &warning, &CSaveWarning::Report);
#ifndef QT_NO_SESSIONMANAGER
    // The session manager's request to commit data, at a checkpoint or before the session
    // ends, saves the profiles and the program goes on; the session's end itself (the
    // manager's "die") ends the application's loops, and the exit-time save follows.
    QObject::connect(
        &app, &QGuiApplication::commitDataRequest, &warning,
        [&warning, &store](QSessionManager&) { warning.Report(store.SaveNow()); }, Qt::DirectConnection);
#endif
    QObject::connect(&guard, &CInstanceGuard::showRequested, &app, &CMonitorApp::OnShowRequest);
    QObject::connect(&app, &CMonitorApp::showRequestDone, &guard, &CInstanceGuard::AnswerShowRequests);

    // The wear history is kept for the starts that choose their data file, never for a
    // bare start, which keeps nothing but the data file.
    if (commandLine.location != DataLocation::WorkingDirectory) {
        app.SetHealthPath(HealthPathBeside(dataPath));
    }
    // Battery warnings are on for a desktop start; a bare start has them only where the
    // settings file turns them on.
    CWarnSettingsFile settingsFile(CWarnSettingsFile::DefaultPath(),
                                   commandLine.location == DataLocation::Xdg);
    CBatteryWarner batteryWarner(settingsFile.Settings());
    QObject::connect(&settingsFile, &CWarnSettingsFile::changed, &batteryWarner,
                     &CBatteryWarner::SetSettings);
    QObject::connect(&app, &CMonitorApp::powerStatusTicked, &batteryWarner, &CBatteryWarner::OnReading);

    app.InitInstance(store, commandLine.location == DataLocation::Xdg);
    // The exit-time save, once the window has ended and while the lock is still held.
    RunExitTimeSave();
    warning.Flush(NOTIFICATION_FLUSH_MS);
    batteryWarner.Flush(NOTIFICATION_FLUSH_MS);
    FinishLibraryExitGuard();
    return 0;
}

}  // namespace voltrace
