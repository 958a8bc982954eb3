// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QImage>

namespace voltrace {

// The screen pixel ratios at which pictures that fill whole logical pixels are checked.
inline constexpr qreal TESTED_PIXEL_RATIOS[] = {1.0, 2.0};

// Colour of a logical pixel whose device pixels differ (see LogicalPixels); no control
// paints it.
inline const QColor MIXED(1, 2, 3);

// An image painted at a whole device pixel ratio, one pixel per logical pixel: the colour
// its device pixels share, or MIXED where they differ. At ratio 1 the image as it is.
inline QImage LogicalPixels(const QImage& image)
{
    const int ratio = static_cast<int>(image.devicePixelRatio());
    QImage logical(image.width() / ratio, image.height() / ratio, QImage::Format_RGB32);
    for (int y = 0; y < logical.height(); ++y) {
        for (int x = 0; x < logical.width(); ++x) {
            const QRgb first = image.pixel(ratio * x, ratio * y);
            bool same = true;
            for (int d = 1; d < ratio * ratio && same; ++d) {
                same = image.pixel(ratio * x + d % ratio, ratio * y + d / ratio) == first;
            }
            logical.setPixel(x, y, same ? first : MIXED.rgb());
        }
    }
    return logical;
}

}  // namespace voltrace
