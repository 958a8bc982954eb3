// SPDX-License-Identifier: MIT
#include "linux/platform/battery_warner.h"

#include <QProcess>

#include <cstdio>

#include <unistd.h>

namespace voltrace {

namespace {

// How long the end of the program lets a running critical command finish before it
// leaves it running on its own.
constexpr int COMMAND_EXIT_WAIT_MS = 1000;

void Log(const QString& line)
{
    std::fprintf(stderr, "voltrace: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

CBatteryWarner::CBatteryWarner(const WarnSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    connect(&m_notifier, &CDesktopNotifier::notShown, this, [this](const QString& why) {
        if (!m_toldNotShown) {
            m_toldNotShown = true;
            Log(QStringLiteral("a battery warning could not be shown as a desktop notification (%1)")
                    .arg(why));
        }
    });
}

CBatteryWarner::~CBatteryWarner()
{
    if (m_command == nullptr) {
        return;
    }
    m_command->disconnect(this);
    if (!m_command->waitForFinished(COMMAND_EXIT_WAIT_MS)) {
        // Ending the process object would kill the command (it may be the one that
        // suspends the machine): it is left to run, reparented to the system.
        m_command->setParent(nullptr);
        Log(QStringLiteral("the critical battery command is still running and is left to run"));
        return;
    }
    Log(QStringLiteral("the critical battery command ended with exit status %1").arg(m_command->exitCode()));
}

void CBatteryWarner::OnReading(const PowerStatusRecord& status, bool statusRead)
{
    // While warnings are off nothing is spent, so turning them on tells the level reached.
    if (!m_settings.enabled) {
        return;
    }
    const BatteryWarning warning =
        m_warnings.OnReading(status, statusRead, m_settings.low, m_settings.critical);
    if (warning.level == BatteryWarningLevel::None) {
        return;
    }
    const QString text = QString::fromStdString(BatteryWarningText(warning));
    if (warning.level == BatteryWarningLevel::Low) {
        m_notifier.Send(text, QStringLiteral("Plug in the charger soon."));
        return;
    }
    m_notifier.Send(text, QStringLiteral("Plug in the charger now: the computer will soon turn itself off."),
                    CDesktopNotifier::Urgency::Critical);
    RunCriticalCommand();
}

void CBatteryWarner::RunCriticalCommand()
{
    const QString command = QString::fromStdString(m_settings.criticalCommand);
    QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty()) {
        return;
    }
    if (m_command != nullptr) {
        Log(QStringLiteral("the critical battery command from before still runs; it is not started again"));
        return;
    }
    const QString program = words.takeFirst();
    m_command = new QProcess(this);
    m_command->setProgram(program);
    m_command->setArguments(words);
    // Its output goes to stderr: the program's stdout may be a status bar's pipe.
    m_command->setProcessChannelMode(QProcess::ForwardedChannels);
    m_command->setStandardInputFile(QProcess::nullDevice());
    m_command->setChildProcessModifier([] { ::dup2(STDERR_FILENO, STDOUT_FILENO); });
    connect(m_command, &QProcess::finished, this,
            [this, command](int exitCode, QProcess::ExitStatus exitStatus) {
                Log(exitStatus == QProcess::NormalExit
                        ? QStringLiteral("the critical battery command %1 ended with exit status %2")
                              .arg(command)
                              .arg(exitCode)
                        : QStringLiteral("the critical battery command %1 ended by a signal").arg(command));
                m_command->deleteLater();
                m_command = nullptr;
            });
    connect(m_command, &QProcess::errorOccurred, this, [this, command](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) {
            return;
        }
        Log(QStringLiteral("the critical battery command %1 could not be started: %2")
                .arg(command, m_command->errorString()));
        m_command->deleteLater();
        m_command = nullptr;
    });
    Log(QStringLiteral("the battery is critical; running %1").arg(command));
    m_command->start();
}

void CBatteryWarner::Flush(int timeoutMs)
{
    m_notifier.Flush(timeoutMs);
}

}  // namespace voltrace
