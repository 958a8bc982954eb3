// SPDX-License-Identifier: MIT
#pragma once

// Drawing helpers shared by the controls. Everything is in logical pixels with
// antialiasing off; lines exclude their end point, as the plot's geometry expects.

#include "core/plot_geometry.h"

#include <QColor>

class QPainter;
class QPoint;
class QPointF;

namespace voltrace {

QColor ToQColor(RgbColor color);

// Fills the rectangle's pixels (nothing when it is empty).
void FillPixels(QPainter& painter, const PixelRect& rect, const QColor& color);

// A dotted one-pixel line from (x, top) down to (x, bottom), bottom excluded, or from
// (left, y) across to (right, y), right excluded: runs of DOTTED_LINE_ON pixels in
// color starting at the first pixel, the gaps between them in gap.
void DrawDottedVLine(QPainter& painter, std::int32_t x, std::int32_t top, std::int32_t bottom,
                     const QColor& color, const QColor& gap);
void DrawDottedHLine(QPainter& painter, std::int32_t y, std::int32_t left, std::int32_t right,
                     const QColor& color, const QColor& gap);

// A solid polyline through count points. One unit wide, its last point is not
// painted; wider pens get round caps and joins.
void DrawPolylineOpenEnd(QPainter& painter, const QPoint* points, int count, const QColor& color, int width);
// The same through points given as they are to be stroked, at any fraction of a
// logical pixel (for vertices placed at the device's own resolution).
void DrawPolylineOpenEnd(QPainter& painter, const QPointF* points, int count, const QColor& color, int width);

// A keyboard focus frame: every other pixel of the rectangle's outermost ring, from
// its top-left corner on, in color.
void DrawFocusFrame(QPainter& painter, const PixelRect& rect, const QColor& color);

}  // namespace voltrace
