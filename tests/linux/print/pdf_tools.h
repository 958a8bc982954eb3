// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

namespace voltrace {

// Runs a poppler tool to its end (or kills it after a timeout); false when it could
// not run or failed. Its standard output lands in output.
bool RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr);

// The "Pages:" and "Title:" lines of pdfinfo; -1 / empty when unreadable.
int PdfPageCount(const QString& pdf);
QString PdfTitle(const QString& pdf);

// The rows of pdfimages -list below its two header lines: one per embedded image.
QStringList PdfImages(const QString& pdf);

// Page 1 rasterised at dpi without antialiasing, optionally only the crop (in pixels
// at that resolution). A null image when pdftoppm failed.
QImage RasterisePage(const QString& pdf, int dpi, const QRect& crop = QRect());

// The smallest rectangle holding every pixel that is not paper white.
QRect InkBounds(const QImage& image);

// Whether two colours match within a small tolerance per channel.
bool SameColour(QRgb a, QRgb b, int tolerance = 3);

}  // namespace voltrace
