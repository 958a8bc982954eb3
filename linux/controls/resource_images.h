// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImage>

class QPainter;

#include <string_view>

namespace voltrace {

// The image of res/images/<name>.xpm, decoded at build time by Qt's XPM reader (see
// embedded_images.h); a null image when there is none.
QImage EmbeddedXpmImage(std::string_view name);

// Bitmap <id> of the program's images (res/images/bitmap<id>.xpm, decoded at build
// time); a null image when there is none.
QImage LoadBitmapResource(int id);

// Bitmap <id> for a screen of the given density (device pixels per logical pixel): above
// 1, rendered from its scalable source (res/images/bitmap<id>.svg) at the screen's own
// pixels, with a device pixel ratio that gives it the bitmap's logical size: the density,
// or a whole multiple of it where the bitmap's size times the density is no whole number
// of pixels. The bitmap itself at a density of 1 or less, or where it has no scalable
// source. Draw it into the bitmap's logical rectangle, smoothed.
QImage BitmapForDensity(int id, qreal density);

// The density of the screen a painter paints on: its device's pixel ratio where the painter
// rasterises (a widget, the window's backing store, an image), 1 where it records or prints.
qreal ScreenDensity(const QPainter& painter);

// Icon 128: the scalable battery cell, with its 16 and 32 pixel images for small sizes.
QIcon VoltraceIcon();

}  // namespace voltrace
