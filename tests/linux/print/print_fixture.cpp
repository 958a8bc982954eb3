// SPDX-License-Identifier: MIT
#include "tests/linux/print/print_fixture.h"

#include "linux/controls/gauge_ctrl.h"
#include "linux/controls/plot_button.h"
#include "linux/print/print_loader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPageSize>
#include <QPalette>

#include <gtest/gtest.h>

namespace voltrace {

// Helpers for the print tests: a chooser that answers in place of the print dialog, one route into
// the print module, a known page layout and palette, and a window of real controls. A test sets
// the palette first, builds a window, then hands it with a chooser to the module. The module's
// loader is shared by the whole process, so printer settings left by one print are seen by the
// next.
PdfChooser::PdfChooser(QString outputFile, bool answer)
    : m_outputFile(std::move(outputFile)), m_answer(answer), m_layout(LetterWithUnevenMargins())
{
}

// The printer's state is recorded before the setters overwrite it. They run even when the answer
// is a cancel, so a cancelled call still leaves its output file in the printer.
bool PdfChooser::Choose(QPrinter& printer, QWidget*)
{
    ++m_calls;
    m_seenOutputFile = printer.outputFileName();
    m_seenLayout = printer.pageLayout();
    m_seenDocName = printer.docName();
    m_seenCopies = printer.copyCount();
    m_printer = &printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_outputFile);
    printer.setPageLayout(m_layout);
    printer.setCopyCount(m_copies);
    return m_answer;
}

void PrintThroughModule(QWidget& window, IPrinterChooser* chooser)
{
    // One loader for the test run, as the program keeps one for its life.
    static CPrintLoader loader(CPrintLoader::Candidates(QStringLiteral(VOLTRACE_PRINT_MODULE_DIRECTORY)));
    // A cancelled print also returns true; false means the module did not load. The failure is
    // recorded without ending the calling test.
    if (!loader.PrintWindow(window, chooser)) {
        ADD_FAILURE() << "the print module did not load: " << loader.Error().toStdString();
    }
}

QPageLayout LetterWithUnevenMargins()
{
    // Points are 1/72 inch, so 18 is 0.25 inch, or 300 units at 1200 dpi. The zero minimum margins
    // keep these values from being rejected as too small.
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(18, 36, 36, 18),
                       QPageLayout::Point, QMarginsF(0, 0, 0, 0));
}

void UseFixturePalette()
{
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // QColor ignores the alpha of a QRgb, so these constants without one still give opaque
        // colours.
        palette.setColor(group, QPalette::Window, QColor(FACE_COLOUR));
        palette.setColor(group, QPalette::Button, QColor(FACE_COLOUR));
        palette.setColor(group, QPalette::Base, QColor(WINDOW_COLOUR));
        palette.setColor(group, QPalette::Highlight, QColor(CAPTION_COLOUR));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    QApplication::setPalette(palette);
}

TestWindow::TestWindow(const CProfileStore& store, QSize size)
{
    m_dialog.setWindowTitle(QStringLiteral("Voltrace Battery Monitor"));
    m_dialog.resize(size);

    m_menu = new QMenuBar(&m_dialog);
    // A native menu bar could leave the dialog and be missing from the print.
    m_menu->setNativeMenuBar(false);
    QMenu* file = m_menu->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Print &Window"));
    m_menu->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    m_menu->setGeometry(0, 0, size.width(), m_menu->sizeHint().height());

    const int top = m_menu->height() + 8;
    // A 500 pixel width gives a plot of 430, with the gauge from 450 to 480.
    const int plotWidth = std::max(40, size.width() - 70);
    const int plotHeight = std::max(40, size.height() - top - 80);
    m_plot = new CPlotButton(store, &m_dialog);
    m_plot->setGeometry(10, top, plotWidth, plotHeight);

    m_gauge = new CGaugeCtrl(&m_dialog);
    m_gauge->SetRange32(0, 100);
    m_gauge->SetPos(60);
    m_gauge->setGeometry(20 + plotWidth, top, 30, plotHeight);

    m_label = new QLabel(QStringLiteral("Power Source:"), &m_dialog);
    m_label->setGeometry(10, top + plotHeight + 10, 150, 20);
    m_check = new QCheckBox(QStringLiteral("Keep Awake"), &m_dialog);
    m_check->setGeometry(10, top + plotHeight + 40, 150, 20);

    // A control that is hidden must not appear on paper, however loudly it paints.
    m_hidden = new QLabel(QStringLiteral("HIDDEN"), &m_dialog);
    // Without this the label would not fill its background, and the marker colour could not betray
    // it.
    m_hidden->setAutoFillBackground(true);
    QPalette loud = m_hidden->palette();
    loud.setColor(QPalette::Window, QColor(HIDDEN_MARK_COLOUR));
    m_hidden->setPalette(loud);
    m_hidden->setGeometry(size.width() - 60, size.height() - 30, 50, 20);
    // An explicit hide survives the dialog's show() below.
    m_hidden->hide();

    m_dialog.show();
    QApplication::processEvents();
}

}  // namespace voltrace
