// SPDX-License-Identifier: MIT
#pragma once

#include "linux/print/print_module.h"

#include <QPicture>
#include <QSize>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace voltrace {

// The real print dialog (QPrintDialog) over the given printer.
class CPrintDialogChooser final : public IPrinterChooser {
public:
    bool Choose(QPrinter& printer, QWidget* owner) override;
};

// Prints a window's picture on one page, mapped into one-inch margins with its proportions
// kept. Keeps the printer record between prints, so the second print of a run opens with
// the printer chosen the first time. Knows nothing of the window but its size and how to
// record its picture, which is made only once the user chose to print.
class CPicturePrinter {
public:
    CPicturePrinter();
    ~CPicturePrinter();

    void Print(QWidget& owner, QSize windowSize, const std::function<QPicture()>& recordPicture,
               IPrinterChooser& chooser);

private:
    std::unique_ptr<QPrinter> m_printer;
};

}  // namespace voltrace
