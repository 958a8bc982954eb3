// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace voltrace {

// Two private dbus-daemons, one standing in for the system bus and one for the session
// bus, in a temporary directory, with python3-dbusmock services on them. Everything it
// starts is ended, by its own process id, when it goes.
class TestBuses {
public:
    TestBuses();
    ~TestBuses();
    TestBuses(const TestBuses&) = delete;
    TestBuses& operator=(const TestBuses&) = delete;

    bool Ready() const { return m_ready; }
    QDBusConnection System() const;
    QDBusConnection Session() const;
    QString Dir() const { return m_dir; }

    // Starts `python3 -m dbusmock <arguments> -l <logName>.log` and waits until busName is
    // on the bus. Returns nothing when it did not come up.
    QProcess* StartMock(const QStringList& arguments, const QString& busName, bool systemBus,
                        const QString& logName);
    void Stop(QProcess* process);
    void Pause(QProcess* process);   // SIGSTOP: on the bus but never answering
    void Resume(QProcess* process);  // SIGCONT
    // The lines of a mock's log that contain text.
    int CountLogLines(const QString& logName, const QString& text) const;

    // Runs Python with dbus-python against the test buses (`system` and `session` are
    // connections to them, `mock(bus, name, path)` the dbusmock control interface) and
    // returns what it printed. A failing script fails the test.
    QString Python(const QString& code);

private:
    QProcess* StartDaemon(const QString& socket, QString& address);
    void StopAll();

    QString m_dir;
    QString m_systemAddress;
    QString m_sessionAddress;
    QString m_systemName;
    QString m_sessionName;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    bool m_ready = false;
};

// Runs the event loop until condition holds or timeoutMs pass; returns the condition.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs the event loop for a while.
void Pump(int milliseconds);

}  // namespace voltrace
