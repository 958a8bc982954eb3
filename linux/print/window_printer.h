// SPDX-License-Identifier: MIT
#pragma once

#include "linux/print/picture_printer.h"

class QPrinter;
class QWidget;

namespace voltrace {

// Prints a picture of a window on one page: frame, caption, menu bar and every control,
// mapped into one-inch margins with its proportions kept. Keeps the printer record between
// commands, so the second print of a run opens with the printer chosen the first time.
class CWindowPrinter {
public:
    void PrintWindow(QWidget& window, IPrinterChooser& chooser);
    QPrinter& Printer() { return m_printer.Printer(); }

private:
    CPicturePrinter m_printer;
};

}  // namespace voltrace
