// SPDX-License-Identifier: MIT
#include "linux/controls/gauge_ctrl.h"
#include "linux/controls/plot_button.h"
#include "linux/controls/printable_control.h"
#include "linux/print/window_frame.h"
#include "tests/linux/print/pdf_tools.h"
#include "tests/linux/print/print_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

namespace voltrace {

namespace {

// The fixture page at 1200 device units per inch (the printer's resolution): paper
// offsets of 300 across and 600 down, one-inch margins start 1500 and 1800 from the
// printable corner, and the viewport is 9300 - 3000 = 6300 by 12300 - 1800 = 10500.
constexpr int PRINTER_DPI = 1200;
constexpr int OFFSET_X = 300;
constexpr int OFFSET_Y = 600;
// Measured from the printable corner, not the paper's edge, so a position on paper adds the offset
// once more: 300 + 1500 = 1800 units across and 600 + 1800 = 2400 down.
constexpr int MARGIN_X = 1200 + OFFSET_X;
constexpr int MARGIN_Y = 1200 + OFFSET_Y;
// Letter paper is 8.5 x 11 in, or 10200 x 13200 units. Taking off the right and bottom margins
// puts the printable edges at 9600 and 12900, counted from the paper's corner.
constexpr int PRINTABLE_RIGHT = 10200 - 600;  // paper width less the right margin
constexpr int PRINTABLE_BOTTOM = 13200 - 300;
// Kept as double so that the scale below is not cut to a whole number. The width gives up a margin
// on both sides, the height only the one at the top.
constexpr double VIEWPORT_WIDTH = 6300;
constexpr double VIEWPORT_HEIGHT = 10500;

double PictureScale(const QWidget& window)
{
    // The result is in device units per window pixel, and the smaller ratio wins so that the
    // picture fits both ways. A framed size of 525 x 500 would give min(12, 21) = 12. The frame
    // counts because the caption and borders are printed too.
    const QSize size = FramedWindowSize(window);
    return std::min(VIEWPORT_WIDTH / size.width(), VIEWPORT_HEIGHT / size.height());
}

// Where a point of the window's client area lands on the paper, in pixels at dpi.
QPointF OnPaper(const QWidget& window, QPointF client, int dpi)
{
    // Client coordinates start inside the frame, so its left and top margins are added before
    // scaling. The picture's own corner, at 1800 and 2400 units, lands on pixel (150, 200) at 100
    // dpi.
    const QMargins frame = WindowFrameMargins(window);
    const double scale = PictureScale(window);
    const double x = OFFSET_X + MARGIN_X + scale * (frame.left() + client.x());
    const double y = OFFSET_Y + MARGIN_Y + scale * (frame.top() + client.y());
    return {x * dpi / PRINTER_DPI, y * dpi / PRINTER_DPI};
}

class WindowPrintTest : public testing::Test {
protected:
    QString PdfPath(const QString& name = QStringLiteral("page.pdf")) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    TestProfileStore m_store{FillFlatCharge};
};

// A control that notes how many copies the job asks for while it is printed, on the
// printer the chooser was given.
class CopyCountProbe final : public QWidget, public IPrintableControl {
public:
    CopyCountProbe(const PdfChooser& chooser, QWidget* parent) : QWidget(parent), m_chooser(chooser) {}
    void PaintControl(QPainter&, bool printing) const override
    {
        if (printing && m_chooser.m_printer != nullptr) {
            m_copiesWhilePrinting = m_chooser.m_printer->copyCount();
        }
    }

    const PdfChooser& m_chooser;
    // Zero means the probe was never printed, which a test can tell apart from a job with one
    // copy. It is mutable because PaintControl is const.
    mutable int m_copiesWhilePrinting = 0;
};

TEST_F(WindowPrintTest, PrintsOneVectorPageNamedVoltraceWhateverTheCopies)
{
    TestWindow window(*m_store, QSize(500, 400));
    PdfChooser chooser(PdfPath());
    chooser.m_copies = 3;
    auto* probe = new CopyCountProbe(chooser, &window.m_dialog);
    probe->setGeometry(0, 0, 1, 1);
    probe->show();
    PrintThroughModule(window.m_dialog, &chooser);

    ASSERT_TRUE(QFileInfo::exists(PdfPath()));
    EXPECT_EQ(PdfPageCount(PdfPath()), 1);
    EXPECT_EQ(PdfTitle(PdfPath()), QStringLiteral("Voltrace"));
    EXPECT_EQ(probe->m_copiesWhilePrinting, 1);
    // Everything is drawn as lines, fills and text: not a single embedded image.
    EXPECT_EQ(PdfImages(PdfPath()), QStringList());
}

TEST_F(WindowPrintTest, CaptionMenuBarAndLabelsPrintAsTextAndHiddenControlsNot)
{
    TestWindow window(*m_store, QSize(500, 400));
    PdfChooser chooser(PdfPath());
    PrintThroughModule(window.m_dialog, &chooser);

    QString text;
    ASSERT_TRUE(RunTool(QStringLiteral("pdftotext"), {PdfPath(), QStringLiteral("-")}, &text));
    for (const char* expected : {"Voltrace Battery Monitor", "File", "Help", "Power Source:", "Keep Awake"}) {
        EXPECT_TRUE(text.contains(QLatin1String(expected)))
            << expected << " missing from: " << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QLatin1String("HIDDEN")));

    const QImage page = RasterisePage(PdfPath(), 100);
    ASSERT_FALSE(page.isNull());
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            ASSERT_FALSE(SameColour(page.pixel(x, y), HIDDEN_MARK_COLOUR, 10))
                << "hidden control at " << x << "," << y;
        }
    }
}

// The client size excludes the frame. Leaving the frame aside, 500 x 400 gives ratios of 12.6 and
// 26.25, so the width decides; 200 x 700 gives 31.5 and 15, so the height does.
struct PlacementCase {
    const char* name;
    QSize client;
    bool widthDecides;
};

// GoogleTest finds this overload by the argument's type and shows the name in failure messages
// instead of the raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

// WindowPrintTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PicturePlacementTest : public WindowPrintTest, public testing::WithParamInterface<PlacementCase> {};

// The picture starts one inch plus the offset from the printable area's corner (so one
// inch plus twice the offset from the paper's edge), keeps the window's proportions and
// either keeps the same margin on the right or reaches the printable area's bottom edge.
TEST_P(PicturePlacementTest, PictureSitsInsideTheMargins)
{
    const PlacementCase& c = GetParam();
    TestWindow window(*m_store, c.client);
    PdfChooser chooser(PdfPath());
    PrintThroughModule(window.m_dialog, &chooser);

    constexpr int DPI = 100;  // 12 device units a pixel
    const QImage page = RasterisePage(PdfPath(), DPI);
    ASSERT_FALSE(page.isNull());
    const QRect ink = InkBounds(page);
    const auto px = [](double deviceUnits) { return deviceUnits * DPI / PRINTER_DPI; };

    EXPECT_NEAR(ink.left(), px(OFFSET_X + MARGIN_X), 1.0);
    EXPECT_NEAR(ink.top(), px(OFFSET_Y + MARGIN_Y), 1.0);
    const QSize picture = FramedWindowSize(window.m_dialog);
    const double aspect = double(picture.width()) / picture.height();
    if (c.widthDecides) {
        // Equal margins within the printable area: mx on the left and on the right.
        const double leftMargin = ink.left() - px(OFFSET_X);
        const double rightMargin = px(PRINTABLE_RIGHT) - (ink.right() + 1);
        EXPECT_NEAR(leftMargin, px(MARGIN_X), 1.0);
        EXPECT_NEAR(rightMargin, leftMargin, 1.0);
        EXPECT_NEAR(ink.height(), ink.width() / aspect, 2.0);
    } else {
        EXPECT_NEAR(ink.bottom() + 1, px(PRINTABLE_BOTTOM), 1.0);
        EXPECT_NEAR(ink.width(), ink.height() * aspect, 2.0);
        EXPECT_LT(ink.right() + 1, px(PRINTABLE_RIGHT - MARGIN_X) - 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, PicturePlacementTest,
                         testing::Values(PlacementCase{"WiderThanThePage", QSize(500, 400), true},
                                         PlacementCase{"TallerThanThePage", QSize(200, 700), false}),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             // The name becomes part of the test's name, so it may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// The longest run of pixels of colour along a row (horizontal) or a column.
int LongestRun(const QImage& image, QRgb colour, int fixed, bool alongRow)
{
    // The fixed coordinate is y when scanning along a row and x when scanning down a column. A
    // mismatch resets the run, so matches of 2 and then 3 pixels with a gap between them give 3,
    // not 5.
    int best = 0;
    int run = 0;
    const int length = alongRow ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = alongRow ? image.pixel(i, fixed) : image.pixel(fixed, i);
        run = SameColour(pixel, colour) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST_F(WindowPrintTest, PlotPrintsInItsPrintingColoursAndPenWidthsAndTheScreenKeepsItsOwn)
{
    TestWindow window(*m_store, QSize(500, 400));
    const QImage screenBefore = window.m_plot->grab().toImage();
    PdfChooser chooser(PdfPath());
    PrintThroughModule(window.m_dialog, &chooser);
    EXPECT_EQ(window.m_plot->grab().toImage(), screenBefore);

    constexpr int DPI = 600;
    const QRect plotOnScreen = window.m_plot->geometry();
    const QRect plotOnPaper = QRectF(OnPaper(window.m_dialog, plotOnScreen.topLeft(), DPI),
                                     OnPaper(window.m_dialog, plotOnScreen.bottomRight() + QPoint(1, 1), DPI))
                                  .toAlignedRect();
    const QImage plot = RasterisePage(PdfPath(), DPI, plotOnPaper);
    ASSERT_FALSE(plot.isNull());
    const double unit = PictureScale(window.m_dialog) * DPI / PRINTER_DPI;  // one window pixel

    // Background: the window colour, never the screen's blue.
    const QPoint clear(plot.width() * 5 / 100, plot.height() * 25 / 100);
    EXPECT_TRUE(SameColour(plot.pixel(clear), WINDOW_COLOUR)) << std::hex << plot.pixel(clear);
    for (int y = 0; y < plot.height(); y += 4) {
        for (int x = 0; x < plot.width(); x += 4) {
            ASSERT_FALSE(SameColour(plot.pixel(x, y), qRgb(80, 128, 176))) << x << "," << y;
        }
    }

    // The flat charge curve: two units thick across a column away from the grid lines.
    const int curveThickness = LongestRun(plot, OLDER_CHARGE_COLOUR, plot.width() * 60 / 100, false);
    EXPECT_NEAR(curveThickness, 2 * unit, 1.5) << "unit " << unit;

    // The dotted half-hour lines stay one unit wide: scan rows above the curve.
    int gridThickness = 0;
    for (int y = plot.height() * 15 / 100; y < plot.height() * 40 / 100; ++y) {
        gridThickness = std::max(gridThickness, LongestRun(plot, GRID_COLOUR, y, true));
    }
    EXPECT_NEAR(gridThickness, unit, 1.5) << "unit " << unit;
}

TEST_F(WindowPrintTest, CancelPrintsNothing)
{
    TestWindow window(*m_store, QSize(500, 400));
    const QImage screenBefore = window.m_dialog.grab().toImage();
    PdfChooser chooser(PdfPath(), false);
    PrintThroughModule(window.m_dialog, &chooser);

    EXPECT_EQ(chooser.m_calls, 1);
    EXPECT_FALSE(QFileInfo::exists(PdfPath()));
    EXPECT_EQ(window.m_dialog.grab().toImage(), screenBefore);
}

TEST_F(WindowPrintTest, JobThatCannotStartEndsQuietlyAndTheNextOnePrints)
{
    TestWindow window(*m_store, QSize(500, 400));
    const QString unwritable = m_dir.filePath(QStringLiteral("no-such-dir/page.pdf"));
    PdfChooser failing(unwritable);
    PrintThroughModule(window.m_dialog, &failing);
    EXPECT_FALSE(QFileInfo::exists(unwritable));

    PdfChooser working(PdfPath());
    PrintThroughModule(window.m_dialog, &working);
    EXPECT_EQ(PdfPageCount(PdfPath()), 1);
}

TEST_F(WindowPrintTest, SecondPrintOpensWithTheFirstPrintsPrinterAndSettings)
{
    TestWindow window(*m_store, QSize(500, 400));
    PdfChooser first(PdfPath(QStringLiteral("first.pdf")));
    first.m_copies = 2;
    PrintThroughModule(window.m_dialog, &first);
    EXPECT_EQ(first.m_seenDocName, QStringLiteral("Voltrace"));

    PdfChooser second(PdfPath(QStringLiteral("second.pdf")));
    PrintThroughModule(window.m_dialog, &second);
    EXPECT_EQ(second.m_seenOutputFile, PdfPath(QStringLiteral("first.pdf")));
    EXPECT_EQ(second.m_seenCopies, first.m_copies);
    EXPECT_TRUE(second.m_seenLayout.isEquivalentTo(LetterWithUnevenMargins()));
    EXPECT_EQ(PdfPageCount(PdfPath(QStringLiteral("second.pdf"))), 1);
}

// A window whose own client paint is printable, as the main window's status light is:
// it marks a square only when asked to paint for a printer.
class SelfPaintingDialog final : public QDialog, public IPrintableControl {
public:
    void PaintControl(QPainter& painter, bool printing) const override
    {
        // Two different colours, so the printed page reveals which value of the flag the window
        // was painted with.
        painter.fillRect(MARK, printing ? QColor(HIDDEN_MARK_COLOUR) : QColor(Qt::black));
    }
    static constexpr QRect MARK{QPoint(100, 80), QSize(40, 30)};
};

TEST_F(WindowPrintTest, WindowsOwnPaintPrintsWithThePrintingMarkBelowItsControls)
{
    SelfPaintingDialog dialog;
    dialog.resize(400, 300);
    auto* label = new QLabel(QStringLiteral("over the mark"), &dialog);
    label->setAutoFillBackground(true);
    label->setGeometry(120, 80, 100, 30);  // covers the mark's right half
    dialog.show();
    QApplication::processEvents();
    PdfChooser chooser(PdfPath());
    PrintThroughModule(dialog, &chooser);

    constexpr int DPI = 100;
    const QImage page = RasterisePage(PdfPath(), DPI);
    ASSERT_FALSE(page.isNull());
    const QPoint markLeft = OnPaper(dialog, QPointF(110, 95), DPI).toPoint();
    const QPoint underLabel = OnPaper(dialog, QPointF(130, 95), DPI).toPoint();
    const QPoint beside = OnPaper(dialog, QPointF(90, 95), DPI).toPoint();
    EXPECT_TRUE(SameColour(page.pixel(markLeft), HIDDEN_MARK_COLOUR)) << std::hex << page.pixel(markLeft);
    EXPECT_TRUE(SameColour(page.pixel(underLabel), FACE_COLOUR)) << std::hex << page.pixel(underLabel);
    EXPECT_TRUE(SameColour(page.pixel(beside), FACE_COLOUR)) << std::hex << page.pixel(beside);
}

// Answers the real print dialog from inside its modal loop, noting what it offered.
class PrintDialogAnswer {
public:
    explicit PrintDialogAnswer(bool accept)
    {
        // PrintWindow blocks while the dialog is open, but its modal loop still delivers timer
        // events. The object must therefore exist before the print starts, and destroying it stops
        // the timer.
        QObject::connect(&m_poll, &QTimer::timeout, [this, accept] {
            QWidget* modal = QApplication::activeModalWidget();
            // No dialog is open yet, so the next tick looks again.
            if (modal == nullptr) {
                return;
            }
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
                m_seen = true;
                m_pageRangeOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
                m_minPage = dialog->minPage();
                m_maxPage = dialog->maxPage();
                m_outputFile = dialog->printer()->outputFileName();
            }
            // Once the print dialog has been seen, a later modal dialog is accepted as well when
            // accepting. One that comes up before it is rejected, so that it cannot hold up the
            // test.
            if (accept && m_seen) {
                static_cast<QDialog*>(modal)->accept();
            } else {
                static_cast<QDialog*>(modal)->reject();
            }
        });
        m_poll.start(20);
    }

    QTimer m_poll;
    bool m_seen = false;
    // The starting values here and for the page limits are the opposite of what the test expects,
    // so a dialog that was never examined cannot pass.
    bool m_pageRangeOffered = true;
    int m_minPage = 0;
    int m_maxPage = 0;
    QString m_outputFile;
};

// Leaves the module's printer writing a PDF file to path, as a print the user set up and
// then cancelled does, so that the real dialog opens on that file: offscreen there is no
// printer to choose in it.
void PrintToFileNextTime(QWidget& window, const QString& path)
{
    PdfChooser toFile(path, false);
    PrintThroughModule(window, &toFile);
    ASSERT_EQ(toFile.m_calls, 1);
}

TEST_F(WindowPrintTest, RealPrintDialogOffersOnePageAndItsCancelPrintsNothing)
{
    TestWindow window(*m_store, QSize(500, 400));
    PrintToFileNextTime(window.m_dialog, PdfPath());
    PrintDialogAnswer answer(false);
    PrintThroughModule(window.m_dialog, nullptr);

    ASSERT_TRUE(answer.m_seen);
    EXPECT_FALSE(answer.m_pageRangeOffered);
    EXPECT_EQ(answer.m_minPage, 1);
    EXPECT_EQ(answer.m_maxPage, 1);
    EXPECT_FALSE(QFileInfo::exists(PdfPath()));
}

TEST_F(WindowPrintTest, RealPrintDialogAcceptedPrintsAndTheNextOneOpensWithItsChoice)
{
    TestWindow window(*m_store, QSize(500, 400));
    PrintToFileNextTime(window.m_dialog, PdfPath());
    {
        PrintDialogAnswer answer(true);
        PrintThroughModule(window.m_dialog, nullptr);
        ASSERT_TRUE(answer.m_seen);
    }
    EXPECT_EQ(PdfPageCount(PdfPath()), 1);

    PrintDialogAnswer again(false);
    PrintThroughModule(window.m_dialog, nullptr);
    ASSERT_TRUE(again.m_seen);
    EXPECT_EQ(again.m_outputFile, PdfPath());
}

}  // namespace

}  // namespace voltrace
