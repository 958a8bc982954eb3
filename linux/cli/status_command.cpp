// SPDX-License-Identifier: MIT
#include "linux/cli/status_command.h"

#include "core/clock.h"
#include "core/data_path.h"
#include "core/profile_store.h"
#include "core/write_all_posix.h"
#include "linux/cli/health_file.h"
#include "linux/cli/health_format.h"
#include "linux/cli/health_svg.h"
#include "linux/cli/standard_output.h"
#include "linux/cli/status_format.h"
#include "linux/platform/battery_warner.h"
#include "linux/platform/data_location.h"
#include "linux/platform/exit_signals.h"
#include "linux/platform/system_power_source.h"
#include "linux/platform/warn_settings_file.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

// How long a reading waits for UPower's first answer before it takes the kernel's tree,
// and then for the tree's reading from its worker thread.
constexpr int UPOWER_WAIT_MS = 2000;
constexpr int SYSFS_WAIT_MS = 1000;
// --watch reads the tree once a second; UPower and the data file's folder tell of their
// changes instead.
constexpr int TREE_INTERVAL_MS = 1000;
// Changes that come together (UPower tells OnBattery and the device's properties apart, a
// save makes its file and renames it) give one line.
constexpr int SETTLE_MS = 100;

// Runs the event loop until done() holds, asked again at each change the source tells of
// (UPower answered, left or came, a fetch came back), or the time is up.
template <typename Done>
void WaitForSource(CSystemPowerSource& source, Done done, int timeoutMs)
{
    if (done()) {
        return;
    }
    QEventLoop loop;
    QObject::connect(&source, &CSystemPowerSource::changed, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    // A timer of its own, so that none is left to wake a --watch later.
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    loop.exec();
}

// The data file as a reader sees it, loaded afresh when it has changed on the disk.
class CDataFileReader {
public:
    explicit CDataFileReader(std::string path) : m_path(std::move(path)) {}

    const CProfileStore& Store()
    {
        struct stat info {};
        const bool exists = ::stat(m_path.c_str(), &info) == 0;
        const auto stamp =
            exists ? std::make_tuple(info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec)
                   : std::make_tuple(ino_t{0}, off_t{-1}, time_t{0}, long{0});
        if (!m_store || stamp != m_stamp) {
            m_store = std::make_unique<CProfileStore>(m_clock, m_path, CProfileStore::ReadOnly{});
            m_stamp = stamp;
        }
        return *m_store;
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    SystemClock m_clock;
    std::unique_ptr<CProfileStore> m_store;
    std::tuple<ino_t, off_t, time_t, long> m_stamp{};
};

// How long the end of --watch waits for a warning still on its way.
constexpr int NOTIFICATION_FLUSH_MS = 1000;

StatusReport ReadReport(CSystemPowerSource& source, CDataFileReader& data)
{
    StatusReport report;
    report.statusRead = source.ReadPowerStatus(report.status);
    report.platformToFullSeconds = source.TimeToFull();
    report.dataFile = data.Path();
    AddProfileFigure(report, data.Store());
    return report;
}

// Writes one line; 0, or the errno of the write that failed.
int PrintLine(const std::string& line)
{
    errno = 0;
    if (std::fprintf(stdout, "%s\n", line.c_str()) < 0 || std::fflush(stdout) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

// Whoever read the output has closed it: nothing more to print for.
bool OutputClosed()
{
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

int RefuseDataFile(const std::string& target)
{
    std::fprintf(stderr, "voltrace: %s is the data file itself; the export never writes it\n",
                 target.c_str());
    return 1;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writes the CSV to the file target, never to one of the data files, whether or not
// that file exists yet: refused by the name the write would take, and, for a file that
// exists under another name (a hard link), by the file the open found.
int WriteCsvFile(const std::string& csv, const std::string& target, const std::vector<std::string>& dataFiles)
{
    const std::string written = WrittenFilePath(target);
    for (const std::string& dataFile : dataFiles) {
        if (written == WrittenFilePath(dataFile)) {
            return RefuseDataFile(target);
        }
    }
    // Opened without truncating, so that nothing is lost before the file is looked at.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return ReportWriteFailure(target, errno);
    }
    struct stat opened {};
    int error = ::fstat(fd, &opened) == 0 ? 0 : errno;
    for (const std::string& dataFile : dataFiles) {
        struct stat data {};
        if (error == 0 && ::stat(dataFile.c_str(), &data) == 0 && SameFile(data, opened)) {
            ::close(fd);
            return RefuseDataFile(target);
        }
    }
    if (error == 0 && S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) != 0) {
        error = errno;
    }
    if (error == 0 && !WriteAll(fd, reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size())) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error == 0 ? 0 : ReportWriteFailure(target, error);
}

// The wear history as CSV, or as a chart; never written over the history itself.
int WriteHealthFile(const std::string& healthPath, const std::string& target,
                    std::vector<std::string> keptFiles, bool chart)
{
    if (target != "-" && WrittenFilePath(target) == WrittenFilePath(healthPath)) {
        std::fprintf(stderr, "voltrace: %s is the wear history itself; it is never written over\n",
                     target.c_str());
        return 1;
    }
    const std::vector<HealthRecord> history = ReadHealthFile(healthPath);
    if (chart && history.empty()) {
        std::fprintf(stderr, "voltrace: %s holds no wear records yet; no chart is written\n",
                     healthPath.c_str());
        return 1;
    }
    const std::string text =
        chart ? HealthChartSvg(history, LocalToday(), QLocale()) : FormatHealthCsv(history);
    keptFiles.push_back(healthPath);
    return target == "-" ? WriteOutput(text) : WriteCsvFile(text, target, keptFiles);
}

int ExportCsv(const std::string& readPath, const std::string& target,
              const std::vector<std::string>& dataFiles)
{
    const SystemClock clock;
    const CProfileStore store(clock, readPath, CProfileStore::ReadOnly{});
    const std::string csv = FormatProfilesCsv(store);
    return target == "-" ? WriteOutput(csv) : WriteCsvFile(csv, target, dataFiles);
}

// --watch after its first line: a line for each change of what it prints. UPower tells of
// its changes and the data file's folder of the file's (a save renames a new file over the
// old one, which ends a watch on the file alone); the tree is read once a second, as is a
// data file whose folder cannot be watched. Nothing else wakes it: a pipe's reader that
// goes away is seen when the pipe reports it.
class CStatusWatch {
public:
    CStatusWatch(CSystemPowerSource& source, CDataFileReader& data, std::function<StatusReport()> read,
                 StatusFormat format, std::string last, CBatteryWarner& warner)
        : m_source(source), m_data(data), m_read(std::move(read)), m_format(format), m_last(std::move(last)),
          m_warner(warner)
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(SETTLE_MS);
        QObject::connect(&m_settle, &QTimer::timeout, &m_settle, [this] { Update(); });
        m_tick.setInterval(TREE_INTERVAL_MS);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { Update(); });
        QObject::connect(&m_source, &CSystemPowerSource::changed, &m_settle, [this] { Settle(); });
        m_source.SetReadsOnChange(true);
        // Times that settle after a discharge began come back at a read of their own.
        m_timesSettle.setSingleShot(true);
        m_timesSettle.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timesSettle, &QTimer::timeout, &m_timesSettle, [this] { Update(); });
        WatchDataFile();
        WatchOutput();
        SetTick();
    }

    int ExitCode() const { return m_exitCode; }

private:
    void WatchDataFile()
    {
        const std::string& path = m_data.Path();
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
        m_fileName = QFile::decodeName(path.c_str());
        m_folderWatched = m_files.addPath(QFile::decodeName(folder.c_str()));
        m_files.addPath(m_fileName);
        const auto changed = [this] {
            // A file renamed over the watched one, or made where there was none.
            if (m_files.files().isEmpty()) {
                m_files.addPath(m_fileName);
            }
            Settle();
        };
        QObject::connect(&m_files, &QFileSystemWatcher::directoryChanged, &m_files, changed);
        QObject::connect(&m_files, &QFileSystemWatcher::fileChanged, &m_files, changed);
    }

    // Only a pipe tells that its reader has gone; a terminal or a file has no such end. Its
    // write end alone, which is never readable: a pipe opened for both would be readable
    // while the program's own lines wait in it.
    void WatchOutput()
    {
        struct stat output {};
        if (::fstat(STDOUT_FILENO, &output) != 0 || !S_ISFIFO(output.st_mode) ||
            (::fcntl(STDOUT_FILENO, F_GETFL) & O_ACCMODE) != O_WRONLY) {
            return;
        }
        m_outputEnd = std::make_unique<QSocketNotifier>(STDOUT_FILENO, QSocketNotifier::Read);
        QObject::connect(m_outputEnd.get(), &QSocketNotifier::activated, m_outputEnd.get(), [this] {
            if (OutputClosed()) {
                m_outputEnd->setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }

    // The first change of a burst sets the line's time; later ones join it.
    void Settle()
    {
        if (!m_settle.isActive()) {
            m_settle.start();
        }
    }

    void SetTick()
    {
        const bool needed = !m_source.TellsChanges() || !m_folderWatched;
        if (needed && !m_tick.isActive()) {
            m_tick.start();
        } else if (!needed) {
            m_tick.stop();
        }
    }

    void Update()
    {
        const StatusReport report = m_read();
        m_warner.OnReading(report.status, report.statusRead);
        const std::string line = FormatStatus(report, m_format);
        SetTick();
        if (const std::optional<std::int64_t> seconds = m_source.SecondsUntilTimesSettle()) {
            m_timesSettle.start(static_cast<int>(*seconds) * 1000 + SETTLE_MS);
        }
        if (line == m_last) {
            return;
        }
        m_last = line;
        if (const int error = PrintLine(line); error != 0) {
            m_exitCode = error == EPIPE ? 0 : ReportWriteFailure("the output", error);
            QCoreApplication::quit();
        }
    }

    CSystemPowerSource& m_source;
    CDataFileReader& m_data;
    const std::function<StatusReport()> m_read;
    const StatusFormat m_format;
    std::string m_last;
    CBatteryWarner& m_warner;
    QTimer m_settle;
    QTimer m_tick;
    QTimer m_timesSettle;
    QFileSystemWatcher m_files;
    QString m_fileName;
    bool m_folderWatched = false;
    std::unique_ptr<QSocketNotifier> m_outputEnd;
    int m_exitCode = 0;
};

}  // namespace

int RunStatusMode(int& argc, char** argv, const CommandLine& commandLine)
{
    const DataEnvironment environment = ReadDataEnvironment();
    const std::string windowPath =
        MakeDataPath(ChooseDataDirectory(commandLine.location, commandLine.dataDir, environment));
    const std::string dataPath = ReadableDataPath(commandLine.location, windowPath, environment);
    // A closed output is noticed by the write, not by a signal that ends the process.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string healthPath = HealthPathBeside(dataPath);
    if (commandLine.mode == ProgramMode::ExportCsv && commandLine.exportHealth) {
        return WriteHealthFile(healthPath, commandLine.exportTarget, {windowPath, dataPath}, false);
    }
    if (commandLine.mode == ProgramMode::ExportCsv) {
        return ExportCsv(dataPath, commandLine.exportTarget, {windowPath, dataPath});
    }
    if (commandLine.mode == ProgramMode::HealthPlot) {
        return WriteHealthFile(healthPath, commandLine.healthPlotTarget, {windowPath, dataPath}, true);
    }
    QCoreApplication app(argc, argv);
    CSystemPowerSource source;
    CDataFileReader data(dataPath);
    WaitForSource(
        source, [&source] { return source.UPowerSettled(); }, UPOWER_WAIT_MS);
    if (!source.TellsChanges()) {
        source.WaitForTreeReading(SYSFS_WAIT_MS);
    }
    // Only --health and the JSON show the wear. It is read once: it changes over months,
    // not while a bar watches.
    const bool showsWear =
        commandLine.mode == ProgramMode::Health || commandLine.format == StatusFormat::Json;
    if (showsWear) {
        // A read first: the wear comes from the source it came from, and the tree gives
        // its wear with a reading.
        PowerStatusRecord probe;
        source.ReadPowerStatus(probe);
        source.RefreshWear();
        WaitForSource(
            source, [&source] { return source.WearSettled(); }, UPOWER_WAIT_MS);
    }
    const std::vector<HealthRecord> history =
        showsWear ? ReadHealthFile(healthPath) : std::vector<HealthRecord>();
    const CivilDay today = LocalToday();
    if (commandLine.mode == ProgramMode::Health) {
        return WriteOutput(
            FormatHealthText(source.Wear().value_or(std::vector<BatteryWear>()), history, today));
    }
    const auto readReport = [&] {
        StatusReport report = ReadReport(source, data);
        if (showsWear) {
            AddWearFigures(report, source.Wear(), history, today);
        }
        return report;
    };

    const StatusReport firstReport = readReport();
    const std::string first = FormatStatus(firstReport, commandLine.format);
    const bool watch = commandLine.mode == ProgramMode::Watch;
    // --watch ends, as any reader of a status bar's pipe expects, when the bar has gone.
    if (const int error = PrintLine(first); error != 0) {
        return watch && error == EPIPE ? 0 : ReportWriteFailure("the output", error);
    }
    if (!watch) {
        return 0;
    }
    InstallExitSignalHandlers(&app, [] { QCoreApplication::quit(); });
    // A status bar fed by --watch may be all that shows the battery: it warns as a
    // desktop start's window does.
    CWarnSettingsFile settingsFile(CWarnSettingsFile::DefaultPath(), true);
    CBatteryWarner batteryWarner(settingsFile.Settings());
    QObject::connect(&settingsFile, &CWarnSettingsFile::changed, &batteryWarner,
                     &CBatteryWarner::SetSettings);
    batteryWarner.OnReading(firstReport.status, firstReport.statusRead);
    CStatusWatch follower(source, data, readReport, commandLine.format, first, batteryWarner);
    app.exec();
    batteryWarner.Flush(NOTIFICATION_FLUSH_MS);
    return follower.ExitCode();
}

}  // namespace voltrace
