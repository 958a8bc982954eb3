// SPDX-License-Identifier: MIT
#pragma once

#include <QPicture>
#include <QSize>

#include <functional>

class QPrinter;
class QWidget;

namespace voltrace {

// Stands for the print dialog: lets the user choose a printer and its settings.
// true when the user chose to print.
class IPrinterChooser {
public:
    virtual ~IPrinterChooser() = default;
    virtual bool Choose(QPrinter& printer, QWidget* owner) = 0;
};

// Printing lives in a module of its own that the program loads at its first print, so
// that Qt Print Support is never mapped into a program that does not print. The module
// exports one function under this name: it prints the window's picture through the
// chooser (the print dialog when none is given) and keeps the printer between calls.
inline constexpr const char PRINT_MODULE_ENTRY[] = "voltrace_print_window";
inline constexpr const char PRINT_MODULE_FILE[] = "voltrace-print.so";

using PrintWindowFunction = void (*)(QWidget& window, QSize windowSize,
                                     const std::function<QPicture()>& recordPicture,
                                     IPrinterChooser* chooser);

}  // namespace voltrace
