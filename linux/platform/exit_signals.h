// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QObject;

namespace voltrace {

// Turns SIGTERM, SIGINT and SIGHUP into a call of onExitRequest on the window's thread,
// so the program leaves by its ordinary exit path (and saves its profiles once, as at
// Escape).
void InstallExitSignalHandlers(QObject* context, std::function<void()> onExitRequest);

// Makes the same exit request as a signal, from any thread (or a signal handler); it
// does nothing before InstallExitSignalHandlers.
void RequestExitFromAnyThread();

}  // namespace voltrace
