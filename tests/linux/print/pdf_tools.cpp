// SPDX-License-Identifier: MIT
#include "tests/linux/print/pdf_tools.h"

#include <QColor>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>

namespace voltrace {

// Inspects PDF files with the poppler command line tools and compares the pixels they render.
// RunTool starts a program and blocks until it ends, for at most 60 seconds before killing it; it
// succeeds only on a normal exit with code 0. Standard output is stored even when the exit code is
// bad, and is dropped if output is null. The PDF functions build on it and turn a failed run into
// a value the caller can recognise, while InkBounds and SameColour work on the rendered image.
bool RunTool(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return false;
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {

// Picks one line out of pdfinfo's listing: for the field Pages, a line "Pages: 3" gives "3". The
// field goes into the pattern as it is, so it must not contain special characters.
QString PdfInfoField(const QString& pdf, const QString& field)
{
    QString info;
    if (!RunTool(QStringLiteral("pdfinfo"), {pdf}, &info)) {
        return {};
    }
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(info);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

}  // namespace

// Gives -1 when the file cannot be read, so a half-written PDF does not pass for one with pages.
int PdfPageCount(const QString& pdf)
{
    bool ok = false;
    const int pages = PdfInfoField(pdf, QStringLiteral("Pages")).toInt(&ok);
    return ok ? pages : -1;
}

QString PdfTitle(const QString& pdf)
{
    return PdfInfoField(pdf, QStringLiteral("Title"));
}

QStringList PdfImages(const QString& pdf)
{
    QString listing;
    if (!RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &listing)) {
        // One odd row instead of an empty list, so that a failed run is not taken for a PDF
        // without images.
        return {QStringLiteral("pdfimages failed")};
    }
    QStringList rows = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Skips the column titles and the dashed line below them, leaving one row per image.
    return rows.mid(2);
}

// Renders page 1 with smoothing off, so edges keep their exact colours. The crop is in pixels at
// the given dpi; an invalid one means the whole page. A failure gives a null image.
QImage RasterisePage(const QString& pdf, int dpi, const QRect& crop)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return {};
    }
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-aa"),
                          QStringLiteral("no"),   QStringLiteral("-aaVector"),   QStringLiteral("no"),
                          QStringLiteral("-r"),   QString::number(dpi),          QStringLiteral("-f"),
                          QStringLiteral("1"),    QStringLiteral("-l"),          QStringLiteral("1")};
    if (crop.isValid()) {
        arguments << QStringLiteral("-x") << QString::number(crop.x()) << QStringLiteral("-y")
                  << QString::number(crop.y()) << QStringLiteral("-W") << QString::number(crop.width())
                  << QStringLiteral("-H") << QString::number(crop.height());
    }
    // With -singlefile the output is exactly page.png, without a page number.
    const QString prefix = dir.filePath(QStringLiteral("page"));
    arguments << pdf << prefix;
    if (!RunTool(QStringLiteral("pdftoppm"), arguments)) {
        return {};
    }
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The image must have 32 bits per pixel, as RasterisePage returns it. An entirely white image
// gives a null rectangle.
QRect InkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the alpha byte, so only the colour decides.
            if ((row[x] & 0xffffff) != 0xffffff) {
                // Dark pixels at (3, 4) and (10, 6) give a rectangle at (3, 4), 8 wide and 3 high.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// The limit holds per channel and is inclusive: with tolerance 5, 250 matches 255 but 249 does
// not.
bool SameColour(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

}  // namespace voltrace
