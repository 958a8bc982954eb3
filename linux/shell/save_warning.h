// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"
#include "linux/shell/desktop_notifier.h"

#include <QObject>

#include <string>

namespace voltrace {

// Tells the user that the data file is not being written: one line on stderr for every
// save that fails, and at the first failure one desktop notification (asynchronous,
// skipped where no notification service runs). Recording goes on in memory.
class CSaveWarning : public QObject {
    Q_OBJECT
public:
    explicit CSaveWarning(std::string dataPath, QObject* parent = nullptr);

    void Report(SaveResult result);
    // At exit: waits at most timeoutMs for a notification still on its way, so that it
    // is not lost with the process.
    void Flush(int timeoutMs);

    int Failures() const { return m_failures; }

private:
    void Notify(const QString& body);

    std::string m_dataPath;
    int m_failures = 0;
    CDesktopNotifier m_notifier;
};

}  // namespace voltrace
