// SPDX-License-Identifier: MIT
#include "windows/print/window_printer.h"

#include "windows/controls/gdi_paint.h"

namespace voltrace {

// Prints a window's picture on one page. PrintWindowOnePage runs the supplied dialog, takes the
// printer context from its record, opens the job and page, and calls paintWindow once the mapping
// is set. ReadPageMetrics supplies the measurements in printer dots from which ApplyWindowMapping
// derives the margins and scale, so paintWindow can draw in window pixels.
PrinterPageMetrics ReadPageMetrics(HDC printer)
{
    PrinterPageMetrics page;
    page.printableWidth = ::GetDeviceCaps(printer, HORZRES);
    page.printableHeight = ::GetDeviceCaps(printer, VERTRES);
    page.offsetX = ::GetDeviceCaps(printer, PHYSICALOFFSETX);
    page.offsetY = ::GetDeviceCaps(printer, PHYSICALOFFSETY);
    page.dotsPerInchX = ::GetDeviceCaps(printer, LOGPIXELSX);
    page.dotsPerInchY = ::GetDeviceCaps(printer, LOGPIXELSY);
    return page;
}

void ApplyWindowMapping(HDC printer, const PrinterPageMetrics& page, int windowWidth, int windowHeight)
{
    // At 600 dots per inch with an offset of 100 the margin is 700 dots; a printable width of 4800
    // then leaves 3400 for the picture.
    const int marginX = page.dotsPerInchX + page.offsetX;
    const int marginY = page.dotsPerInchY + page.offsetY;
    ::SetMapMode(printer, MM_ISOTROPIC);
    ::SetWindowOrgEx(printer, 0, 0, nullptr);
    // The window extent first: the isotropic mode fits the viewport to it.
    ::SetWindowExtEx(printer, windowWidth, windowHeight, nullptr);
    ::SetViewportOrgEx(printer, marginX, marginY, nullptr);
    ::SetViewportExtEx(printer, page.printableWidth - 2 * marginX, page.printableHeight - marginY, nullptr);
}

void PrintWindowOnePage(PRINTDLGA& record, PrintDialogFunction printDialog, HWND window,
                        const std::function<void(HDC)>& paintWindow, const char* output)
{
    if (printDialog == nullptr || printDialog(&record) == FALSE) {
        return;  // cancelled, or no dialog: nothing is printed
    }
    HDC printer = record.hDC;
    // The context now belongs to this function, and each later exit with a non-null one deletes
    // it. Clearing the field keeps a dead handle out of a record that is used again.
    record.hDC = nullptr;
    if (printer == nullptr) {
        return;
    }
    DOCINFOA job{};
    job.cbSize = sizeof(job);
    job.lpszDocName = "Voltrace";
    job.lpszOutput = output;
    if (::StartDocA(printer, &job) == SP_ERROR) {
        ::DeleteDC(printer);
        return;
    }
    if (::StartPage(printer) > 0) {
        const PrinterPageMetrics page = ReadPageMetrics(printer);
        RECT windowRect{};
        ::GetWindowRect(window, &windowRect);
        SetPrintingMark(printer, true);
        ApplyWindowMapping(printer, page, windowRect.right - windowRect.left,
                           windowRect.bottom - windowRect.top);
        paintWindow(printer);
        SetPrintingMark(printer, false);
        ::EndPage(printer);
    }
    ::EndDoc(printer);
    ::DeleteDC(printer);
}

}  // namespace voltrace
