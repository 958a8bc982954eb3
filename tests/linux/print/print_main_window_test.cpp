// SPDX-License-Identifier: MIT
#include "linux/print/print_loader.h"
#include "linux/print/window_frame.h"
#include "linux/window/monitor_dlg.h"
#include "tests/linux/print/pdf_tools.h"
#include "tests/linux/print/print_fixture.h"
#include "tests/support/fake_power.h"
#include "tests/support/recording_qt_tray_shell.h"
#include "tests/support/window_timers.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace voltrace {

namespace {

// The largest width and height among the images pdfimages lists.
QSize LargestImage(const QStringList& rows)
{
    QSize largest;
    const QRegularExpression fields(QStringLiteral("\\s+"));
    for (const QString& row : rows) {
        const QStringList cells = row.trimmed().split(fields);
        if (cells.size() > 4) {
            largest = largest.expandedTo(QSize(cells[3].toInt(), cells[4].toInt()));
        }
    }
    return largest;
}

// The program's own main window, after a few status ticks, printed onto one page.
TEST(MainWindowPrintTest, TheMainWindowPrintsWholeWithAVectorPlot)
{
    QTemporaryDir dir;
    TestProfileStore store(FillFlatCharge);
    FakeClock& clock = store.Clock();
    ScriptedPowerSource power(Reading(1, 9, 80));  // high, charging
    RecordingKeepAwake keepAwake;
    RecordingQtTrayShell tray;
    const MonitorServices services{power, keepAwake, tray, [] { return true; }, *store, clock};
    CMonitorDlg window(services);
    window.show();
    for (int tick = 0; tick < 3; ++tick) {
        FireTimer(window, STATUS_TICK_TIMER);
    }
    QApplication::processEvents();
    const QImage screenPlot = window.Plot().grab().toImage();

    PdfChooser chooser(dir.filePath(QStringLiteral("window.pdf")));
    PrintThroughModule(window, &chooser);
    const QString pdf = chooser.m_outputFile;
    ASSERT_EQ(PdfPageCount(pdf), 1);
    EXPECT_EQ(window.Plot().grab().toImage(), screenPlot);

    QString text;
    ASSERT_TRUE(
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}, &text));
    for (const char* expected :
         {"Tavelin Voltrace Version 1.14", "Plot", "Print", "Window", "Help", "Keep Awake:"}) {
        EXPECT_TRUE(text.contains(QLatin1String(expected)))
            << expected << " missing from: " << text.toStdString();
    }
    // Only the small bitmaps of the window (status light, tick marks) are images; the
    // plot and everything else are drawn.
    const QStringList images = PdfImages(pdf);
    const QSize largest = LargestImage(images);
    EXPECT_LE(largest.width(), 32);
    EXPECT_LE(largest.height(), 32);
    // Those bitmaps keep their exact pixels on paper: stored losslessly, never as JPEG,
    // and at their own sizes on a screen of any density (the light's 10 by 10, the tick
    // marks' 3 by 2), not as the smooth images a denser screen shows.
    const QRegularExpression fields(QStringLiteral("\\s+"));
    int lights = 0;
    int ticks = 0;
    for (const QString& row : images) {
        EXPECT_FALSE(row.contains(QLatin1String("jpeg"))) << row.toStdString();
        const QStringList cells = row.trimmed().split(fields);
        if (cells.size() > 4 && cells[0] != QLatin1String("page") && !cells[0].startsWith(QLatin1Char('-'))) {
            const QSize size(cells[3].toInt(), cells[4].toInt());
            lights += size == QSize(10, 10);
            ticks += size == QSize(3, 2);
            EXPECT_TRUE(size == QSize(10, 10) || size == QSize(3, 2)) << row.toStdString();
        }
    }
    EXPECT_GE(lights, 1);
    EXPECT_GE(ticks, 1);

    // The plot's middle, clear of its grid lines, shows the printing background.
    constexpr int DPI = 100;
    const QImage page = RasterisePage(pdf, DPI);
    ASSERT_FALSE(page.isNull());
    const QSize picture = FramedWindowSize(window);
    const double scale =
        std::min(6300.0 / picture.width(), 10500.0 / picture.height());  // see print_window_test
    const QMargins frame = WindowFrameMargins(window);
    const QRect plot = window.Plot().geometry();
    const QPointF clear(plot.left() + plot.width() * 0.05, plot.top() + plot.height() * 0.25);
    const QPoint onPaper(int((300 + 1500 + scale * (frame.left() + clear.x())) * DPI / 1200),
                         int((600 + 1800 + scale * (frame.top() + clear.y())) * DPI / 1200));
    EXPECT_TRUE(SameColour(page.pixel(onPaper), WINDOW_COLOUR)) << std::hex << page.pixel(onPaper);
}

// The program prints through the module it loads at its first print: the same page, and
// the printer kept from one print to the next.
TEST(MainWindowPrintTest, TheProgramPrintsThroughItsPrintModule)
{
    QTemporaryDir dir;
    TestProfileStore store(FillFlatCharge);
    FakeClock& clock = store.Clock();
    ScriptedPowerSource power(Reading(0, 1, 60));
    RecordingKeepAwake keepAwake;
    RecordingQtTrayShell tray;
    CMonitorDlg window(MonitorServices{power, keepAwake, tray, [] { return true; }, *store, clock});
    window.show();
    FireTimer(window, STATUS_TICK_TIMER);
    QApplication::processEvents();

    CPrintLoader loader(CPrintLoader::Candidates(QStringLiteral(VOLTRACE_PRINT_MODULE_DIRECTORY)));
    PdfChooser first(dir.filePath(QStringLiteral("first.pdf")));
    ASSERT_TRUE(loader.PrintWindow(window, &first)) << loader.Error().toStdString();
    ASSERT_EQ(PdfPageCount(first.m_outputFile), 1);
    QString text;
    ASSERT_TRUE(RunTool(QStringLiteral("pdftotext"),
                        {QStringLiteral("-raw"), first.m_outputFile, QStringLiteral("-")}, &text));
    EXPECT_TRUE(text.contains(QLatin1String("Battery"))) << text.toStdString();

    PdfChooser second(QString(), false);
    EXPECT_TRUE(loader.PrintWindow(window, &second));
    EXPECT_EQ(second.m_seenOutputFile, first.m_outputFile) << "the module keeps its printer";
}

TEST(MainWindowPrintTest, WithoutItsPrintModuleTheProgramSaysWhereItLooked)
{
    QTemporaryDir dir;
    CPrintLoader loader(CPrintLoader::Candidates(dir.path()));
    QWidget window;
    PdfChooser chooser(dir.filePath(QStringLiteral("never.pdf")));
    EXPECT_FALSE(loader.PrintWindow(window, &chooser));
    EXPECT_EQ(chooser.m_calls, 0);
    EXPECT_TRUE(loader.Error().contains(dir.path() + QStringLiteral("/voltrace-print.so")))
        << loader.Error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(chooser.m_outputFile));
}

}  // namespace

}  // namespace voltrace
