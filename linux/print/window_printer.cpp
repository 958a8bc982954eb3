// SPDX-License-Identifier: MIT
#include "linux/print/window_printer.h"

#include "linux/print/window_frame.h"
#include "linux/print/window_picture.h"

#include <QWidget>

namespace voltrace {

void CWindowPrinter::PrintWindow(QWidget& window, IPrinterChooser& chooser)
{
    // The size is measured here, but the picture is recorded only when Print invokes the callback,
    // which holds window by reference.
    m_printer.Print(
        window, FramedWindowSize(window), [&window] { return RecordWindowPicture(window); }, chooser);
}

}  // namespace voltrace
