// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

namespace voltrace {

// The About dialog (template 100) and the Notes dialog (template 140), run modally
// over their owner and centred on it. Dismiss, Enter and Escape close them.
INT_PTR RunAboutDialog(HINSTANCE module, HWND owner);
INT_PTR RunNotesDialog(HINSTANCE module, HWND owner);

// The same dialogs without a loop of their own, for tests; DestroyWindow ends them.
HWND CreateAboutDialog(HINSTANCE module, HWND owner);
HWND CreateNotesDialog(HINSTANCE module, HWND owner);

}  // namespace voltrace
