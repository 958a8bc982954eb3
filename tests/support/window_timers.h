// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QLatin1String>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

namespace voltrace {

// The timer of that name among owner's own children; a test failure where there is none.
inline QTimer* NamedTimer(const QObject& owner, const char* name)
{
    auto* timer = owner.findChild<QTimer*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (timer == nullptr) {
        ADD_FAILURE() << "no timer " << name;
    }
    return timer;
}

// Whether the timer of that name runs.
inline bool TimerRunning(const QObject& owner, const char* name)
{
    const QTimer* timer = NamedTimer(owner, name);
    return timer != nullptr && timer->isActive();
}

// One timeout of the running timer of that name, delivered now as the event loop would
// deliver it: a timer event to the timer. A timer that does not run fails the test.
inline void FireTimer(const QObject& owner, const char* name)
{
    QTimer* timer = NamedTimer(owner, name);
    if (timer == nullptr || !timer->isActive()) {
        ADD_FAILURE() << "timer " << name << " does not run";
        return;
    }
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

}  // namespace voltrace
