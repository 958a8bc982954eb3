// SPDX-License-Identifier: MIT
#include "tests/linux/print/local_cups.h"
#include "tests/linux/print/pdf_tools.h"
#include "tests/linux/print/print_fixture.h"
#include "tests/support/ci.h"
#include "tests/support/private_qt_environment.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace voltrace;

namespace {

CLocalCupsQueue* g_cups = nullptr;
QString g_cupsProblem;

// Chooses the local queue, as a user would in the print dialog, with three copies.
class QueueChooser final : public IPrinterChooser {
public:
    explicit QueueChooser(QString queue) : m_queue(std::move(queue)) {}
    bool Choose(QPrinter& printer, QWidget*) override
    {
        printer.setPrinterName(m_queue);
        printer.setCopyCount(3);
        m_chosen = printer.isValid() && printer.outputFormat() == QPrinter::NativeFormat;
        return true;
    }

    QString m_queue;
    bool m_chosen = false;
};

TEST(CupsPrintTest, PrintsOnePageThroughARealQueue)
{
    if (g_cups == nullptr) {
        VOLTRACE_SKIP_OR_FAIL_WITHOUT_SERVICE("no local CUPS server: " << g_cupsProblem.toStdString());
    }
    QTemporaryDir dir;
    TestProfileStore store(FillFlatCharge);
    TestWindow window(*store, QSize(500, 400));

    QueueChooser chooser(g_cups->QueueName());
    PrintThroughModule(window.m_dialog, &chooser);
    ASSERT_TRUE(chooser.m_chosen) << "Qt does not see the queue " << g_cups->QueueName().toStdString();

    const QString pdf = g_cups->WaitForOutput(45000);
    ASSERT_FALSE(pdf.isEmpty()) << "the queue produced no PDF; server log:\n"
                                << g_cups->ErrorLog().toStdString();
    // cups-pdf names its file after the job.
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("Voltrace"))) << pdf.toStdString();
    // One page, although the dialog asked for three copies.
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_TRUE(PdfTitle(pdf).contains(QStringLiteral("Voltrace"))) << PdfTitle(pdf).toStdString();

    // The queue re-encodes the text, so the page is checked by its colours: the caption
    // and the plot's curve are there, inside the one-inch margins.
    constexpr int DPI = 50;
    const QImage page = RasterisePage(pdf, DPI);
    ASSERT_FALSE(page.isNull());
    const QRect ink = InkBounds(page);
    EXPECT_GE(ink.left(), DPI);
    EXPECT_GE(ink.top(), DPI);
    EXPECT_LE(ink.right(), page.width() - DPI);
    bool caption = false;
    bool curve = false;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x) {
            caption = caption || SameColour(page.pixel(x, y), CAPTION_COLOUR, 8);
            curve = curve || SameColour(page.pixel(x, y), OLDER_CHARGE_COLOUR, 8);
        }
    }
    EXPECT_TRUE(caption);
    EXPECT_TRUE(curve);
}

}  // namespace

int main(int argc, char** argv)
{
    const PrivateQtEnvironment environment;
    testing::InitGoogleTest(&argc, argv);

    // The server must be chosen before the CUPS library first talks to one.
    CLocalCupsQueue cups;
    const bool listing = testing::GTEST_FLAG(list_tests);
    if (!listing && cups.Start(&g_cupsProblem)) {
        g_cups = &cups;
    }
    qputenv("CUPS_SERVER", cups.SocketPath().toLocal8Bit());
    QApplication app(argc, argv);
    UseFixturePalette();
    return RUN_ALL_TESTS();
}
