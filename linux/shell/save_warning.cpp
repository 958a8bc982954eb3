// SPDX-License-Identifier: MIT
#include "linux/shell/save_warning.h"

#include "core/trusted_path_posix.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QVariantMap>

#include <cstdio>
#include <cstring>

namespace voltrace {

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
    if (result == SaveResult::SAVED) {
        return;
    }
    const std::string& path = m_store.m_dataPath;
    std::string what;
    if (result == SaveResult::NOT_WRITTEN) {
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
    if (m_failures++ == 0) {
        Notify(QString::fromLocal8Bit(message + "."));
    }
}

void CSaveWarning::Notify(const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    // Only a service that runs already shows it: none is started for this.
    call.setAutoStartService(false);
    call << QString("Voltrace") << 0u << QString("voltrace") << QString("Voltrace cannot save its profiles")
         << body << QStringList() << QVariantMap{{"urgency", QVariant::fromValue<uchar>(1)}} << -1;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    ++m_pendingNotifications;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        --m_pendingNotifications;
        watcher->deleteLater();
    });
}

void CSaveWarning::Flush(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_pendingNotifications > 0 && !deadline.hasExpired()) {
        QEventLoop loop;
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

}  // namespace voltrace
