// SPDX-License-Identifier: MIT
#pragma once

#include "core/battery_warning.h"
#include "core/warn_settings.h"
#include "linux/platform/desktop_notifier.h"

#include <QObject>

class QProcess;

namespace voltrace {

// Gives the battery warnings as the core decides them: a desktop notification at the low
// level, a critical one at the critical level, and there the user's command, run once
// without a shell (its words split as a shell would, then run directly), its exit status
// on stderr. Where no notification service takes a warning, stderr says so once.
class CBatteryWarner : public QObject {
    Q_OBJECT
public:
    explicit CBatteryWarner(const WarnSettings& settings, QObject* parent = nullptr);
    // A command still running is given a moment, then left running on its own.
    ~CBatteryWarner() override;

    void SetSettings(const WarnSettings& settings) { m_settings = settings; }
    // One reading of the power status, as each tick makes it; nothing while warnings are off.
    void OnReading(const PowerStatusRecord& status, bool statusRead);
    // At exit: waits at most timeoutMs for a notification still on its way.
    void Flush(int timeoutMs);

private:
    void RunCriticalCommand();

    WarnSettings m_settings;
    CBatteryWarnings m_warnings;
    CDesktopNotifier m_notifier;
    QProcess* m_command = nullptr;  // the critical command while it runs
    bool m_toldNotShown = false;
};

}  // namespace voltrace
