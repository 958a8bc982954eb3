// SPDX-License-Identifier: MIT
#pragma once

#include "core/plot_geometry.h"
#include "linux/controls/printable_control.h"
#include "tests/support/logical_pixels.h"
#include "tests/support/paint_counter.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

#include <string>

namespace voltrace {

// Colour seen where a control painted nothing: chosen to clash with every colour used.
inline const QColor UNPAINTED(255, 0, 255);

// Paints a control through PaintControl into a fresh image of size logical pixels (plus
// margin pixels on the right and bottom, for what a control draws beyond itself),
// at a device pixel ratio, on UNPAINTED.
QImage RenderControl(const IPrintableControl& control, QSize size, bool printing,
                     qreal devicePixelRatio = 1.0, int margin = 0);

QRgb Rgb(const QColor& color);
QRgb Rgb(RgbColor color);

// Number of pixels of exactly this colour inside rect (device pixels).
int CountColor(const QImage& image, const QRect& rect, QRgb color);

// Column x from row top to row bottom - 1 as a string: '#' for color, '.' for other.
std::string ColumnPattern(const QImage& image, int x, int top, int bottom, QRgb color);
std::string RowPattern(const QImage& image, int y, int left, int right, QRgb color);

// The dotted pattern a line of length pixels shows: three on, three off.
std::string DottedPattern(int length);

}  // namespace voltrace
