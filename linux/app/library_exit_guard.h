// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace voltrace {

// Some libraries end the process themselves when the display goes away: Qt's Wayland
// client calls _exit from one of its threads when the compositor exits or its connection
// breaks, its X11 client calls exit when the X server does. While the guard is armed such
// a call does not end the process before the exit-time save: on the window's thread the
// save runs there and then; from any other thread the window's thread is woken to leave
// the ordinary way, and the process ends once it has saved.

// Arms the guard on the window's thread. exitTimeSave runs at most once, on that thread;
// wakeForExit asks that thread to leave the ordinary way and may be called from any thread.
void ArmLibraryExitGuard(std::function<void()> exitTimeSave, void (*wakeForExit)());

// The ordinary exit-time save, on the window's thread: runs exitTimeSave unless it ran.
void RunExitTimeSave();

// After the exit-time save: ends the process at once, with the status a library asked for,
// where a library asked to end it (its threads may not be waited for); otherwise disarms
// the guard and returns.
void FinishLibraryExitGuard();

// What exit (runExitHandlers) and _exit do in this program; the program's own definitions
// of both call it.
[[noreturn]] void EndProcessFromLibrary(int status, bool runExitHandlers);

}  // namespace voltrace
