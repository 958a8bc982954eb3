// SPDX-License-Identifier: MIT
#include "tests/linux/platform/dbus_fixture.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>

namespace voltrace {

namespace {

// Runs two private dbus-daemons for the tests, along with the mock services and Python scripts
// that talk over them. The constructor makes a temporary directory, starts both daemons, exports
// their addresses and opens a named Qt connection to each; StartMock and Python rely on all of
// that. m_processes owns daemons and mocks in the order they started, and the destructor
// disconnects, stops them in reverse and removes the directory.
int s_instance = 0;

// A child that outlives a crashed test would keep its bus or service running.
std::unique_ptr<QProcess> NewChildProcess()
{
    auto process = std::make_unique<QProcess>();
    // Runs in the child before exec, so only async-signal-safe calls belong here. The kernel ties
    // the death signal to the thread that started the child, not to the whole process.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

const char* const PYTHON = "/usr/bin/python3";

// The caller's code is appended directly after the last newline, so it has to begin unindented.
const char* const PYTHON_PRELUDE = R"(
import os, sys, json, time
import dbus
system = dbus.bus.BusConnection(os.environ['DBUS_SYSTEM_BUS_ADDRESS'])
session = dbus.bus.BusConnection(os.environ['DBUS_SESSION_BUS_ADDRESS'])
def mock(bus, name, path):
    return dbus.Interface(bus.get_object(name, path), 'org.freedesktop.DBus.Mock')
)";

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            // Asked once more, as the condition may have come true since the loop last looked.
            return condition();
        }
        // Returns as soon as no events are pending, so without the sleep below this would be a
        // busy loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void Pump(int milliseconds)
{
    WaitUntil([] { return false; }, milliseconds);
}

TestBuses::TestBuses()
{
    QByteArray pattern = QDir::tempPath().toUtf8() + "/voltrace-platform-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data())) {
        return;
    }
    m_dir = QString::fromUtf8(pattern);
    ::setenv("XDG_RUNTIME_DIR", pattern.constData(), 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);

    // On failure m_ready stays false; a daemon that did start is already in m_processes and is
    // ended by the destructor.
    if (!StartDaemon(m_dir + "/system_bus", m_systemAddress) ||
        !StartDaemon(m_dir + "/session_bus", m_sessionAddress)) {
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemAddress.toUtf8().constData(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", m_sessionAddress.toUtf8().constData(), 1);

    ++s_instance;
    // Qt keeps connections by name for the whole process, so a reused name could hand back the
    // connection of an earlier instance.
    m_systemName = QStringLiteral("voltrace-test-system-%1").arg(s_instance);
    m_sessionName = QStringLiteral("voltrace-test-session-%1").arg(s_instance);
    m_ready = QDBusConnection::connectToBus(m_systemAddress, m_systemName).isConnected() &&
              QDBusConnection::connectToBus(m_sessionAddress, m_sessionName).isConnected();
}

TestBuses::~TestBuses()
{
    if (!m_systemName.isEmpty()) {
        QDBusConnection::disconnectFromBus(m_systemName);
        QDBusConnection::disconnectFromBus(m_sessionName);
    }
    StopAll();
    // An empty path makes QDir mean the current directory, so without this check a failed mkdtemp
    // would end in deleting that.
    if (!m_dir.isEmpty()) {
        QDir(m_dir).removeRecursively();
    }
}

QDBusConnection TestBuses::System() const
{
    return QDBusConnection(m_systemName);
}

QDBusConnection TestBuses::Session() const
{
    return QDBusConnection(m_sessionName);
}

QProcess* TestBuses::StartDaemon(const QString& socket, QString& address)
{
    auto process = NewChildProcess();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--address=unix:path=") + socket, QStringLiteral("--print-address=1")});
    if (!process->waitForStarted(5000)) {
        return nullptr;
    }
    QDeadlineTimer deadline(5000);
    // Waits for a whole line, since the address may arrive in pieces, in short steps so that the
    // deadline is noticed.
    while (!process->canReadLine() && !deadline.hasExpired()) {
        process->waitForReadyRead(100);
    }
    address = QString::fromUtf8(process->readLine()).trimmed();
    // Stays valid as the vector grows, because only the unique_ptr moves and not the QProcess.
    QProcess* started = process.get();
    m_processes.push_back(std::move(process));
    return address.isEmpty() ? nullptr : started;
}

QProcess* TestBuses::StartMock(const QStringList& arguments, const QString& busName, bool systemBus,
                               const QString& logName)
{
    auto process = NewChildProcess();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(QString::fromUtf8(PYTHON),
                   QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                               systemBus ? QStringLiteral("--system") : QStringLiteral("--session"),
                               QStringLiteral("-l"), m_dir + "/" + logName + ".log"} +
                       arguments);
    QProcess* started = process.get();
    // Stored before the wait, so a mock that never comes up is still stopped at the end.
    m_processes.push_back(std::move(process));
    const QDBusConnection bus = systemBus ? System() : Session();
    const bool up = WaitUntil([&] { return bus.interface()->isServiceRegistered(busName).value(); }, 10000);
    return up ? started : nullptr;
}

void TestBuses::Stop(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning) {
        return;
    }
    // SIGKILL ends a paused process too. The QProcess stays in m_processes, so the caller's
    // pointer remains valid and a second Stop does nothing.
    process->kill();
    process->waitForFinished(5000);
}

namespace {

void Signal(QProcess* process, int signal)
{
    // Only a running child: a pid of 0 would signal the whole process group.
    if (process && process->state() == QProcess::Running && process->processId() > 0) {
        ::kill(static_cast<pid_t>(process->processId()), signal);
    }
}

}  // namespace

void TestBuses::Pause(QProcess* process)
{
    Signal(process, SIGSTOP);
}

void TestBuses::Resume(QProcess* process)
{
    Signal(process, SIGCONT);
}

int TestBuses::CountLogLines(const QString& logName, const QString& text) const
{
    QFile log(m_dir + "/" + logName + ".log");
    if (!log.open(QIODevice::ReadOnly)) {
        // A log that cannot be opened also counts as 0, so 0 alone does not show that the mock
        // ran.
        return 0;
    }
    int count = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        count += QString::fromUtf8(line).contains(text) ? 1 : 0;
    }
    return count;
}

QString TestBuses::Python(const QString& code)
{
    QProcess process;
    process.start(QString::fromUtf8(PYTHON),
                  {QStringLiteral("-c"), QString::fromUtf8(PYTHON_PRELUDE) + code});
    // Blocks without running this thread's event loop, so signals the script causes reach the
    // test's objects only in a later WaitUntil or Pump.
    const bool finished = process.waitForFinished(20000);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; the
    // clean-up below also has to run.
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << "Python failed: " << errors.toStdString() << "\n"
        << code.toStdString();
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void TestBuses::StopAll()
{
    // Services first, then the daemons they are on.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        Resume(it->get());
        Stop(it->get());
    }
    // Destroys the QProcess objects, so pointers handed out by StartMock end here.
    m_processes.clear();
}

}  // namespace voltrace
