// SPDX-License-Identifier: MIT
// The print module's one entry point (see print_module.h).
#include "linux/print/print_module.h"

#include "linux/print/picture_printer.h"

#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT void voltrace_print_window(QWidget& window, QSize windowSize,
                                                    const std::function<QPicture()>& recordPicture,
                                                    voltrace::IPrinterChooser* chooser)
{
    // One printer for the rest of the program's life. It is never destroyed: the module's
    // static destructors run after the application object is gone, too late for a printer.
    static voltrace::CPicturePrinter* const printer = new voltrace::CPicturePrinter;
    voltrace::CPrintDialogChooser dialog;
    printer->Print(window, windowSize, recordPicture, chooser != nullptr ? *chooser : dialog);
}

// The type the program calls it through.
static_assert(std::is_same_v<decltype(&voltrace_print_window), voltrace::PrintWindowFunction>);
