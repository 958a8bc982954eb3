// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>

namespace voltrace {

// Watches logind for the machine's shutdown or reboot: when logind announces it
// (PrepareForShutdown with true), onShutdown runs on the window's thread. A delay
// inhibitor, held until this object goes, asks logind to wait for the exit-time save
// (at most the few seconds logind allows); where logind refuses it or does not run,
// nothing else changes.
class CShutdownWatch : public QObject {
    Q_OBJECT
public:
    CShutdownWatch(const QDBusConnection& systemBus, std::function<void()> onShutdown,
                   QObject* parent = nullptr);

    bool HoldsDelay() const { return m_delay.isValid(); }

private slots:
    void OnPrepareForShutdown(bool starting);

private:
    std::function<void()> m_onShutdown;
    QDBusUnixFileDescriptor m_delay;  // closing it tells logind the save is done
};

}  // namespace voltrace
