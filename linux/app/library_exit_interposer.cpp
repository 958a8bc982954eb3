// SPDX-License-Identifier: MIT
// The program's own exit and _exit. Exported from the executable, they take the place of
// the C library's for every shared library the program loads (Qt's platform plugins
// among them), so that a library ending the process meets the exit-time save first.
#include "linux/app/library_exit_guard.h"

// Their declarations, which say that neither returns.
#include <cstdlib>
#include <unistd.h>

extern "C" {

void exit(int status) noexcept
{
    voltrace::EndProcessFromLibrary(status, true);
}

void _exit(int status)
{
    voltrace::EndProcessFromLibrary(status, false);
}

}  // extern "C"
