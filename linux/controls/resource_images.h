// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QImage>

namespace voltrace {

// Bitmap <id> of the program's resources (":/images/bitmap<id>.xpm"); a null image
// when there is none.
QImage LoadBitmapResource(int id);

// Icon 128: the scalable battery cell, with its 16 and 32 pixel images for small sizes.
QIcon VoltraceIcon();

}  // namespace voltrace
