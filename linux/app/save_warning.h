// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"
#include "linux/platform/desktop_notifier.h"

#include <QObject>

#include <string>

namespace voltrace {

// Tells the user that the data file is not being written, and why: one line on stderr
// for every save that fails, and at the first failure one desktop notification
// (asynchronous, skipped where no notification service runs). Recording goes on in
// memory until the exit-time save, whose failure loses it.
class CSaveWarning : public QObject {
    Q_OBJECT
public:
    // The store whose saves are reported: its data file and the reason of its last save.
    explicit CSaveWarning(const CProfileStore& store, QObject* parent = nullptr);

    // A save while the window runs.
    void Report(SaveResult result);
    // The exit-time save.
    void ReportAtExit(SaveResult result);
    // At exit: waits at most timeoutMs for a notification still on its way, so that it
    // is not lost with the process.
    void Flush(int timeoutMs);

    int Failures() const { return m_failures; }

private:
    void Warn(SaveResult result, bool atExit);
    void Notify(const QString& body);

    const CProfileStore& m_store;
    int m_failures = 0;
    CDesktopNotifier m_notifier;
};

}  // namespace voltrace
