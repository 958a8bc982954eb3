// SPDX-License-Identifier: MIT
#pragma once

#include "core/print_mapping.h"

#include <windows.h>
#include <commdlg.h>

#include <functional>

namespace voltrace {

using PrintDialogFunction = BOOL(WINAPI*)(LPPRINTDLGA);

// What the printer's context reports about its page.
PrinterPageMetrics ReadPageMetrics(HDC printer);

// Scales the printer's page isotropically so that a window of windowWidth x windowHeight
// pixels lands one inch plus the physical offset from the printable area's corner.
void ApplyWindowMapping(HDC printer, const PrinterPageMetrics& page, int windowWidth, int windowHeight);

// Asks for a printer with the record (its earlier choice kept), then prints one page:
// StartDoc "Voltrace", StartPage, the mapping, the printing mark on the context and
// paintWindow drawing the window's picture, EndPage, EndDoc. Cancel prints nothing.
// The printer's context is deleted before the call returns. output, when given, is the
// file the job goes to (DOCINFO.lpszOutput) instead of the printer.
void PrintWindowOnePage(PRINTDLGA& record, PrintDialogFunction printDialog, HWND window,
                        const std::function<void(HDC)>& paintWindow, const char* output = nullptr);

}  // namespace voltrace
