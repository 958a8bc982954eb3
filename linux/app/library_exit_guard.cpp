// SPDX-License-Identifier: MIT
#include "linux/app/library_exit_guard.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace voltrace {

namespace {

// How long a library's thread waits for the window's thread to save before the process
// ends without it (the window's thread may itself be stuck).
constexpr std::chrono::seconds SAVE_DEADLINE{5};

enum GuardState : int { Disarmed, Armed, ExitRequested };

std::atomic<int> s_state{Disarmed};
std::atomic<int> s_requestedStatus{1};
pid_t s_processId = 0;
pthread_t s_windowThread{};
void (*s_wakeForExit)() = nullptr;
// Touched on the window's thread only.
std::function<void()> s_exitTimeSave;
bool s_saved = false;

[[noreturn]] void EndNow(int status, bool runExitHandlers)
{
    if (runExitHandlers) {
        using ExitFunction = void (*)(int);
        // The C library's exit, which the program's own definition hides.
        if (auto* libraryExit = reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "exit"))) {
            libraryExit(status);
        }
    }
    for (;;) {
        ::syscall(SYS_exit_group, status);
    }
}

bool OnWindowThread()
{
    return ::pthread_equal(::pthread_self(), s_windowThread) != 0;
}

}  // namespace

void ArmLibraryExitGuard(std::function<void()> exitTimeSave, void (*wakeForExit)())
{
    s_exitTimeSave = std::move(exitTimeSave);
    s_saved = false;
    s_wakeForExit = wakeForExit;
    s_windowThread = ::pthread_self();
    s_processId = ::getpid();
    s_state.store(Armed);
}

void RunExitTimeSave()
{
    if (!s_saved) {
        s_saved = true;
        if (s_exitTimeSave) {
            s_exitTimeSave();
        }
    }
}

void FinishLibraryExitGuard()
{
    if (s_state.exchange(Disarmed) == ExitRequested) {
        EndNow(s_requestedStatus.load(), false);
    }
}

void EndProcessFromLibrary(int status, bool runExitHandlers)
{
    // A forked child (getpid differs) and any call outside the window's run end at once.
    if (s_state.load() == Disarmed || ::getpid() != s_processId) {
        EndNow(status, runExitHandlers);
    }
    if (OnWindowThread()) {
        // Inside a library's call on the window's thread: between two of the core's
        // operations, so the store is whole. A library thread that already waits may
        // never be joined: then the exit handlers are skipped.
        const bool othersWait = s_state.load() == ExitRequested;
        RunExitTimeSave();
        EndNow(status, runExitHandlers && !othersWait);
    }
    int expected = Armed;
    if (s_state.compare_exchange_strong(expected, ExitRequested)) {
        s_requestedStatus.store(status);
        if (s_wakeForExit != nullptr) {
            s_wakeForExit();
        }
    }
    // The window's thread ends the process after its save; this thread only waits.
    std::this_thread::sleep_for(SAVE_DEADLINE);
    EndNow(status, false);
}

}  // namespace voltrace
