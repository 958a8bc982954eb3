// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImage>

#include <string_view>

namespace voltrace {

// The image of res/images/<name>.xpm, decoded at build time by Qt's XPM reader (see
// embedded_images.h); a null image when there is none.
QImage EmbeddedXpmImage(std::string_view name);

// Bitmap <id> of the program's images (res/images/bitmap<id>.xpm, decoded at build
// time); a null image when there is none.
QImage LoadBitmapResource(int id);

// Icon 128: the scalable battery cell, with its 16 and 32 pixel images for small sizes.
QIcon VoltraceIcon();

}  // namespace voltrace
