// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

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

// The real print dialog (QPrintDialog) over the given printer.
class CPrintDialogChooser final : public IPrinterChooser {
public:
    bool Choose(QPrinter& printer, QWidget* owner) override;
};

// Prints a picture of a window on one page: frame, caption, menu bar and every control,
// mapped into one-inch margins with its proportions kept. Keeps the printer record between
// commands, so the second print of a run opens with the printer chosen the first time.
class CWindowPrinter {
public:
    CWindowPrinter();
    ~CWindowPrinter();

    void PrintWindow(QWidget& window, IPrinterChooser& chooser);
    QPrinter& Printer();

private:
    std::unique_ptr<QPrinter> m_printer;
};

}  // namespace voltrace
