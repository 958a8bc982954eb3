// SPDX-License-Identifier: MIT
#include "linux/print/picture_printer.h"

#include "core/print_mapping.h"
#include "linux/print/page_metrics.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace voltrace {

namespace {

const QString DOCUMENT_NAME = QStringLiteral("Voltrace");

// The window's picture, through the printer's painter, onto the job's one page.
void PrintPage(QPrinter& printer, QSize windowSize, const std::function<QPicture()>& recordPicture)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        return;  // the job could not start; nothing to report, nothing left open
    }
    const PrintPlacement placement =
        MapWindowToPage(ReadPageMetrics(printer), windowSize.width(), windowSize.height());
    if (placement.valid) {
        const QPicture picture = recordPicture();
        painter.translate(placement.originX, placement.originY);
        // A picture replays enlarged by the printer's resolution over its own; the
        // placement's scale already maps window pixels to device units.
        painter.scale(placement.scale * picture.logicalDpiX() / printer.logicalDpiX(),
                      placement.scale * picture.logicalDpiY() / printer.logicalDpiY());
        // The window's bitmaps (status light, tick marks) stay pixel-exact, not JPEG-blurred.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        painter.drawPicture(0, 0, picture);
    }
    painter.end();
}

}  // namespace

bool CPrintDialogChooser::Choose(QPrinter& printer, QWidget* owner)
{
    QPrintDialog dialog(&printer, owner);
    dialog.setMinMax(1, 1);
    // No page range to pick: there is only the one page.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

CPicturePrinter::CPicturePrinter() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

CPicturePrinter::~CPicturePrinter() = default;

void CPicturePrinter::Print(QWidget& owner, QSize windowSize, const std::function<QPicture()>& recordPicture,
                            IPrinterChooser& chooser)
{
    QPrinter& printer = *m_printer;
    // The dialog offers page 1 of 1; everything else it shows is what it left last time.
    printer.setDocName(DOCUMENT_NAME);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, 1);
    if (!chooser.Choose(printer, &owner)) {
        return;  // cancelled: nothing is printed
    }

    // Whatever the dialog showed (copies, a page range), the job is one page, once.
    const int copiesShown = printer.copyCount();
    printer.setDocName(DOCUMENT_NAME);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setCopyCount(1);
    // The mapping measures from the printable area's corner, where the painter's origin is.
    printer.setFullPage(false);
    PrintPage(printer, windowSize, recordPicture);
    // The next dialog shows the copies as the user left them.
    printer.setCopyCount(copiesShown);
}

}  // namespace voltrace
