// SPDX-License-Identifier: MIT
#include "linux/shell/save_warning.h"

#include <cstdio>

namespace voltrace {

// Each save result goes through Report, which words the failure once for both stderr and the
// desktop, and lets m_failures decide whether Notify runs.
CSaveWarning::CSaveWarning(std::string dataPath, QObject* parent)
    : QObject(parent), m_dataPath(std::move(dataPath))
{
}

void CSaveWarning::Report(SaveResult result)
{
    if (result == SaveResult::SAVED) {
        return;
    }
    const std::string why = result == SaveResult::NOT_A_FILE
                                ? " is not a regular file; it is left alone and the profiles are not saved"
                                : " cannot be written; the profiles are kept in memory only";
    std::fprintf(stderr, "voltrace: %s%s\n", m_dataPath.c_str(), why.c_str());
    std::fflush(stderr);
    // Tests the count before this failure: the first sees 0 and notifies, the second sees 1 and
    // only prints. A successful save in between does not reset it.
    if (m_failures++ == 0) {
        Notify(QString::fromStdString(m_dataPath + why + "."));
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
