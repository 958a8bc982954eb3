// SPDX-License-Identifier: MIT
#pragma once

#include "core/profile_store.h"
#include "linux/print/print_module.h"
#include "tests/support/profile_store_fixture.h"

#include <QDialog>
#include <QPageLayout>
#include <QPrinter>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QMenuBar;

namespace voltrace {

class CGaugeCtrl;
class CPlotButton;

// The colours the fixture's palette gives every widget, chosen apart from paper
// white, from each other and from the plot's screen background.
inline constexpr QRgb FACE_COLOUR = 0xd4d0c8;          // dialog face (QPalette::Window, Button)
inline constexpr QRgb WINDOW_COLOUR = 0xfffff0;        // the desktop's window colour (QPalette::Base)
inline constexpr QRgb HIDDEN_MARK_COLOUR = 0xff00ff;   // painted only by a hidden control
inline constexpr QRgb OLDER_CHARGE_COLOUR = 0x00c000;  // measured charge data of an earlier recording
inline constexpr QRgb GRID_COLOUR = 0xa0a0a0;          // the half-hour grid
inline constexpr QRgb CAPTION_COLOUR = 0x000080;       // the title bar (QPalette::Highlight)

// The printer dialog's answer: prints to a PDF file with a fixed page layout, or cancels.
// It records what the printer held when it was asked.
class PdfChooser final : public IPrinterChooser {
public:
    explicit PdfChooser(QString outputFile, bool answer = true);
    bool Choose(QPrinter& printer, QWidget* owner) override;

    QString m_outputFile;
    bool m_answer;
    int m_copies = 1;
    QPageLayout m_layout;
    int m_calls = 0;
    QString m_seenOutputFile;  // the printer's output file when the dialog opened
    QPageLayout m_seenLayout;
    QString m_seenDocName;
    int m_seenCopies = 0;
    const QPrinter* m_printer = nullptr;  // the printer it was last asked to set up
};

// Prints window as the program's Print Window command does: through the print module the
// program loads, with chooser standing for the print dialog (the module's real dialog
// when null). A test fails when the module cannot be loaded.
void PrintThroughModule(QWidget& window, IPrinterChooser* chooser);

// Letter paper with printable-area margins of 0.25 in left, 0.5 in top, 0.5 in right and
// 0.25 in bottom: the offsets differ across and down, and left from right.
QPageLayout LetterWithUnevenMargins();

// A dialog put together from the real controls the main window uses: menu bar, plot,
// gauge, labels, a check box and a hidden control. Shown, at the given client size.
class TestWindow {
public:
    TestWindow(const CProfileStore& store, QSize size);

    QDialog m_dialog;
    QMenuBar* m_menu = nullptr;
    CPlotButton* m_plot = nullptr;
    CGaugeCtrl* m_gauge = nullptr;
    QLabel* m_label = nullptr;
    QCheckBox* m_check = nullptr;
    QLabel* m_hidden = nullptr;
};

// Sets the fixture palette on the application (before widgets are made).
void UseFixturePalette();

}  // namespace voltrace
