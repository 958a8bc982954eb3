// SPDX-License-Identifier: MIT
#include "linux/controls/painting.h"

#include <QPainter>
#include <QPen>
#include <QPoint>

#include <algorithm>

namespace voltrace {

QColor ToQColor(RgbColor color)
{
    return QColor(color.red, color.green, color.blue);
}

void FillPixels(QPainter& painter, const PixelRect& rect, const QColor& color)
{
    if (rect.Width() > 0 && rect.Height() > 0) {
        painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), color);
    }
}

namespace {

// The dots as filled pixel rectangles: exact at any scale and on any device, which a
// dashed pen is not (its pattern and caps follow the device's scale).
template <typename MakeRect>
void DrawDotted(QPainter& painter, std::int32_t from, std::int32_t to, const QColor& color, const QColor& gap,
                MakeRect makeRect)
{
    if (to <= from) {
        return;
    }
    FillPixels(painter, makeRect(from, to), gap);
    constexpr int period = DOTTED_LINE_ON + DOTTED_LINE_OFF;
    for (std::int64_t start = from; start < to; start += period) {
        const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(start + DOTTED_LINE_ON, to));
        FillPixels(painter, makeRect(static_cast<std::int32_t>(start), end), color);
    }
}

}  // namespace

void DrawDottedVLine(QPainter& painter, std::int32_t x, std::int32_t top, std::int32_t bottom,
                     const QColor& color, const QColor& gap)
{
    DrawDotted(painter, top, bottom, color, gap, [x](std::int32_t a, std::int32_t b) {
        return PixelRect{x, a, x + 1, b};
    });
}

void DrawDottedHLine(QPainter& painter, std::int32_t y, std::int32_t left, std::int32_t right,
                     const QColor& color, const QColor& gap)
{
    DrawDotted(painter, left, right, color, gap, [y](std::int32_t a, std::int32_t b) {
        return PixelRect{a, y, b, y + 1};
    });
}

namespace {

// A flat cap ends a thin line at its last point without painting it.
QPen PolylinePen(const QColor& color, int width)
{
    const bool thin = width <= 1;
    return QPen(color, width, Qt::SolidLine, thin ? Qt::FlatCap : Qt::RoundCap,
                thin ? Qt::MiterJoin : Qt::RoundJoin);
}

}  // namespace

void DrawPolylineOpenEnd(QPainter& painter, const QPointF* points, int count, const QColor& color, int width)
{
    if (count < 2) {
        return;
    }
    painter.save();
    painter.setPen(PolylinePen(color, width));
    painter.drawPolyline(points, count);
    painter.restore();
}

void DrawFocusFrame(QPainter& painter, const PixelRect& rect, const QColor& color)
{
    // The ring's pixels of one colour of a checkerboard laid from the top-left corner.
    auto dot = [&](std::int64_t x, std::int64_t y) {
        if ((x - rect.left + y - rect.top) % 2 == 0) {
            const auto px = static_cast<std::int32_t>(x);
            const auto py = static_cast<std::int32_t>(y);
            FillPixels(painter, {px, py, px + 1, py + 1}, color);
        }
    };
    if (rect.Width() <= 0 || rect.Height() <= 0) {
        return;
    }
    for (std::int64_t x = rect.left; x < rect.right; ++x) {
        dot(x, rect.top);
        if (rect.Height() > 1) {
            dot(x, rect.bottom - 1);
        }
    }
    for (std::int64_t y = std::int64_t{rect.top} + 1; y < std::int64_t{rect.bottom} - 1; ++y) {
        dot(rect.left, y);
        if (rect.Width() > 1) {
            dot(rect.right - 1, y);
        }
    }
}

void DrawPolylineOpenEnd(QPainter& painter, const QPoint* points, int count, const QColor& color, int width)
{
    if (count < 2) {
        return;
    }
    painter.save();
    painter.setPen(PolylinePen(color, width));
    const QTransform& device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate) {
        // Scaled (high-density screens, printers): the stroke is centred on its line,
        // so move it onto the middle of the logical pixels it stands for.
        painter.translate(0.5, 0.5);
    }
    painter.drawPolyline(points, count);
    painter.restore();
}

}  // namespace voltrace
