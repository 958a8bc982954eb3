// SPDX-License-Identifier: MIT
#include "linux/shell/status_command.h"

#include "core/clock.h"
#include "core/data_path.h"
#include "core/profile_store.h"
#include "linux/cli/data_location.h"
#include "linux/cli/status_format.h"
#include "linux/platform/system_power_source.h"
#include "linux/shell/exit_signals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <tuple>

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
    report.platformToFullSeconds = source.TimeToFull();
    report.dataFile = data.Path();
    AddProfileFigure(report, data.Store());
    return report;
}

// Writes one line; false when the output has gone (a closed pipe).
bool PrintLine(const std::string& line)
{
    return std::fprintf(stdout, "%s\n", line.c_str()) >= 0 && std::fflush(stdout) == 0;
}

// Whoever read the output has closed it: nothing more to print for.
bool OutputClosed()
{
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    return ::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

int ExportCsv(const std::string& dataPath, const std::string& target)
{
    const SystemClock clock;
    const CProfileStore store(clock, dataPath, CProfileStore::ReadOnly{});
    const std::string csv = FormatProfilesCsv(store);
    if (target == "-") {
        return std::fwrite(csv.data(), 1, csv.size(), stdout) == csv.size() && std::fflush(stdout) == 0 ? 0
                                                                                                        : 1;
    }
    std::error_code error;
    if (std::filesystem::equivalent(target, dataPath, error)) {
        std::fprintf(stderr, "voltrace: %s is the data file itself; the export never writes it\n",
                     target.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(target.c_str(), "w");
    const bool written = out != nullptr && std::fwrite(csv.data(), 1, csv.size(), out) == csv.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "voltrace: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunStatusMode(int& argc, char** argv, const CommandLine& commandLine)
{
    const DataEnvironment environment = ReadDataEnvironment();
    const std::string dataPath = ReadableDataPath(
        commandLine.location,
        MakeDataPath(ChooseDataDirectory(commandLine.location, commandLine.dataDir, environment)),
        environment);
    if (commandLine.mode == ProgramMode::EXPORT_CSV) {
        return ExportCsv(dataPath, commandLine.exportTarget);
    }

    // A closed output is noticed by the write, not by a signal that ends the process.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    CSystemPowerSource source;
    CDataFileReader data(dataPath);
    WaitUntil([&source] { return source.UPowerSettled(); }, UPOWER_WAIT_MS);
    PowerStatusRecord probe;
    WaitUntil([&source, &probe] { return source.ReadPowerStatus(probe); }, SYSFS_WAIT_MS);

    std::string last = FormatStatus(ReadReport(source, data), commandLine.format);
    if (!PrintLine(last)) {
        return 1;
    }
    if (commandLine.mode != ProgramMode::WATCH) {
        return 0;
    }

    InstallExitSignalHandlers(&app, [] { QCoreApplication::quit(); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        if (OutputClosed()) {
            QCoreApplication::quit();
            return;
        }
        const std::string line = FormatStatus(ReadReport(source, data), commandLine.format);
        if (line != last) {
            last = line;
            if (!PrintLine(line)) {
                QCoreApplication::quit();
            }
        }
    });
    tick.start(WATCH_INTERVAL_MS);
    app.exec();
    return 0;
}

}  // namespace voltrace
