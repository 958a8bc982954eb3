// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>

class QSocketNotifier;

namespace voltrace {

// Whether a kernel uevent message ("ACTION@DEVPATH" and then KEY=VALUE strings, each
// ended by a NUL) is about the power_supply subsystem.
bool IsPowerSupplyUevent(const char* message, std::size_t size);

// Listens to the kernel's device events and calls onEvent for each one about a power
// supply (one added, removed or changed), from the event loop. The socket is quiet at
// idle: no timer, no wake-up until the kernel has something to say. Where the socket
// cannot be had (some containers), nothing is called and Listening() is false.
class CPowerSupplyUevents : public QObject {
    Q_OBJECT
public:
    explicit CPowerSupplyUevents(std::function<void()> onEvent, QObject* parent = nullptr);
    ~CPowerSupplyUevents() override;

    bool Listening() const { return m_fd >= 0; }
    // While paused, the kernel's events wait unread and wake nothing (they are wanted only
    // while the tree is read). Resuming drops the events that waited and calls onEvent
    // once, since any of them may have been about a power supply.
    void SetPaused(bool paused);

private:
    void OnReadable();
    // Takes every message waiting; returns whether one was about a power supply.
    bool Drain();

    std::function<void()> m_onEvent;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace voltrace
