// SPDX-License-Identifier: MIT
#include "linux/print/page_metrics.h"

#include <QPageLayout>
#include <QPrinter>

namespace voltrace {

PrinterPageMetrics ReadPageMetrics(const QPrinter& printer)
{
    const int resolution = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    // Both rectangles are taken at the same resolution, so they can be subtracted as device
    // pixels.
    const QRect paper = layout.fullRectPixels(resolution);
    const QRect printable = layout.paintRectPixels(resolution);

    PrinterPageMetrics page;
    page.printableWidth = printable.width();
    page.printableHeight = printable.height();
    // The offset is the unprintable margin: at 600 dots per inch, a half-inch left margin gives
    // 300.
    page.offsetX = printable.left() - paper.left();
    page.offsetY = printable.top() - paper.top();
    page.dotsPerInchX = printer.logicalDpiX();
    page.dotsPerInchY = printer.logicalDpiY();
    return page;
}

}  // namespace voltrace
