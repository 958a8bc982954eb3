// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace voltrace {

// An XPM image of the shared image sources, decoded at build time: the bytes and colour
// table Qt's XPM reader gives for it, so that the running program needs no XPM reader.
struct EmbeddedImage {
    const char* name;  // the source's file name without ".xpm"
    int width;
    int height;
    int bytesPerLine;
    int format;  // a QImage::Format
    const unsigned char* bits;
    const unsigned int* colors;  // the colour table of an indexed image, else empty
    int colorCount;
};

// The image decoded from <name>.xpm; null when there is none.
const EmbeddedImage* FindEmbeddedImage(std::string_view name);

}  // namespace voltrace
