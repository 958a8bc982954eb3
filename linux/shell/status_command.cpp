// SPDX-License-Identifier: MIT
#include "linux/shell/status_command.h"

#include "core/clock.h"
#include "core/data_path.h"
#include "core/profile_store.h"
#include "core/write_all_posix.h"
#include "linux/cli/data_location.h"
#include "linux/cli/health_file.h"
#include "linux/cli/health_format.h"
#include "linux/cli/health_svg.h"
#include "linux/cli/posix_path.h"
#include "linux/cli/standard_output.h"
#include "linux/cli/status_format.h"
#include "linux/platform/system_power_source.h"
#include "linux/shell/exit_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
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
constexpr int POLL_MS = 20;
// --watch reads once a second, which is also the only wake-up it has.
constexpr int WATCH_INTERVAL_MS = 1000;

// Runs the event loop until done() holds or the time is up.
template <typename Done>
void WaitUntil(Done done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    if (done()) {
        return;
    }
    poll.start(POLL_MS);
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

StatusReport ReadReport(CSystemPowerSource& source, CDataFileReader& data)
{
    StatusReport report;
    report.statusRead = source.ReadPowerStatus(report.status);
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
    if (commandLine.mode == ProgramMode::EXPORT_CSV && commandLine.exportHealth) {
        return WriteHealthFile(healthPath, commandLine.exportTarget, {windowPath, dataPath}, false);
    }
    if (commandLine.mode == ProgramMode::EXPORT_CSV) {
        return ExportCsv(dataPath, commandLine.exportTarget, {windowPath, dataPath});
    }
    if (commandLine.mode == ProgramMode::HEALTH_PLOT) {
        return WriteHealthFile(healthPath, commandLine.healthPlotTarget, {windowPath, dataPath}, true);
    }
    QCoreApplication app(argc, argv);
    CSystemPowerSource source;
    CDataFileReader data(dataPath);
    WaitUntil([&source] { return source.UPowerSettled(); }, UPOWER_WAIT_MS);
    PowerStatusRecord probe;
    WaitUntil([&source, &probe] { return source.ReadPowerStatus(probe); }, SYSFS_WAIT_MS);
    // Only --health and the JSON show the wear. It is read once: it changes over months,
    // not while a bar watches.
    const bool showsWear =
        commandLine.mode == ProgramMode::HEALTH || commandLine.format == StatusFormat::JSON;
    if (showsWear) {
        source.RefreshWear();
        WaitUntil([&source] { return source.WearSettled(); }, UPOWER_WAIT_MS);
    }
    const std::vector<HealthRecord> history =
        showsWear ? ReadHealthFile(healthPath) : std::vector<HealthRecord>();
    const CivilDay today = LocalToday();
    if (commandLine.mode == ProgramMode::HEALTH) {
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

    std::string last = FormatStatus(readReport(), commandLine.format);
    const bool watch = commandLine.mode == ProgramMode::WATCH;
    // --watch ends, as any reader of a status bar's pipe expects, when the bar has gone.
    if (const int error = PrintLine(last); error != 0) {
        return watch && error == EPIPE ? 0 : ReportWriteFailure("the output", error);
    }
    if (!watch) {
        return 0;
    }

    int exitCode = 0;
    InstallExitSignalHandlers(&app, [] { QCoreApplication::quit(); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        if (OutputClosed()) {
            QCoreApplication::quit();
            return;
        }
        const std::string line = FormatStatus(readReport(), commandLine.format);
        if (line != last) {
            last = line;
            if (const int error = PrintLine(line); error != 0) {
                exitCode = error == EPIPE ? 0 : ReportWriteFailure("the output", error);
                QCoreApplication::quit();
            }
        }
    });
    tick.start(WATCH_INTERVAL_MS);
    app.exec();
    return exitCode;
}

}  // namespace voltrace
