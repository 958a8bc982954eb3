// SPDX-License-Identifier: MIT
#include "tests/linux/controls/pixel_checks.h"

#include <QPainter>

namespace voltrace {

QImage RenderControl(const IPrintableControl& control, QSize size, bool printing, qreal devicePixelRatio,
                     int margin)
{
    // The margin is added once, not per side, so the control keeps its origin at 0,0.
    const QSize logical = size + QSize(margin, margin);
    QImage image(logical * devicePixelRatio, QImage::Format_RGB32);
    // Set before the painter opens, so that it scales logical coordinates: 244 x 104 at ratio 2
    // fills 488 x 208 device pixels.
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(UNPAINTED);
    QPainter painter(&image);
    control.PaintControl(painter, printing);
    painter.end();
    return image;
}

QRgb Rgb(const QColor& color)
{
    return color.rgb();
}

QRgb Rgb(RgbColor color)
{
    return qRgb(color.red, color.green, color.blue);
}

int CountColor(const QImage& image, const QRect& rect, QRgb color)
{
    int count = 0;
    // Clipped because pixel() needs valid coordinates; a rect wholly outside leaves an empty
    // intersection, whose bottom is top - 1, and counts 0.
    const QRect inside = rect & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            count += image.pixel(x, y) == color;
        }
    }
    return count;
}

std::string ColumnPattern(const QImage& image, int x, int top, int bottom, QRgb color)
{
    std::string pattern;
    for (int y = top; y < bottom; ++y) {
        // Unlike CountColor, nothing is clipped here: x and the rows must lie inside the image.
        pattern += image.pixel(x, y) == color ? '#' : '.';
    }
    return pattern;
}

std::string RowPattern(const QImage& image, int y, int left, int right, QRgb color)
{
    std::string pattern;
    for (int x = left; x < right; ++x) {
        pattern += image.pixel(x, y) == color ? '#' : '.';
    }
    return pattern;
}

std::string DottedPattern(int length)
{
    std::string pattern;
    for (int i = 0; i < length; ++i) {
        // The phase starts at pixel 0, so length 8 gives "###...##"; a line seen from pixel k on
        // matches substr(k).
        pattern += (i % 6) < 3 ? '#' : '.';
    }
    return pattern;
}

}  // namespace voltrace
