// SPDX-License-Identifier: MIT
#include "linux/app/save_warning.h"

#include "core/trusted_path_posix.h"

#include <cstdio>
#include <cstring>

namespace voltrace {

// Turns a failed save into one message, sent to stderr and, the first time, to the desktop. Report
// and ReportAtExit both go through Warn, which words the cause from the save result, the store's
// last error and the data path. The store is held by reference, so it must outlive this object.
CSaveWarning::CSaveWarning(const CProfileStore& store, QObject* parent) : QObject(parent), m_store(store) {}

void CSaveWarning::Report(SaveResult result)
{
    Warn(result, false);
}

void CSaveWarning::ReportAtExit(SaveResult result)
{
    Warn(result, true);
}

void CSaveWarning::Warn(SaveResult result, bool atExit)
{
    if (result == SaveResult::Saved) {
        return;
    }
    const std::string& path = m_store.m_dataPath;
    std::string what;
    // Only NotWritten comes with an error number, and 0 there means no reason is known. For other
    // results the path is resolved again now to choose between the two explanations.
    if (result == SaveResult::NotWritten) {
        const int error = m_store.LastSaveError();
        what = error != 0 ? " cannot be written (" + std::string(std::strerror(error)) + ")"
                          : " cannot be written";
    } else if (!ResolveTrustedPath(path)) {
        what = " is reached through a link that another user could have placed; the link is not followed";
    } else {
        what = " is not a regular file; it is left alone";
    }
    const std::string outcome =
        atExit ? "the recording could not be saved" : "the profiles are kept in memory only";
    const std::string message = path + what + "; " + outcome;
    std::fprintf(stderr, "voltrace: %s\n", message.c_str());
    std::fflush(stderr);
    // Every failure counts, but only the step from 0 to 1 notifies.
    if (m_failures++ == 0) {
        Notify(QString::fromLocal8Bit(message + "."));
    }
}

void CSaveWarning::Notify(const QString& body)
{
    m_notifier.Send(QStringLiteral("Voltrace cannot save its profiles"), body);
}

void CSaveWarning::Flush(int timeoutMs)
{
    m_notifier.Flush(timeoutMs);
}

}  // namespace voltrace
