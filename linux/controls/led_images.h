// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QPoint>

class QPainter;

namespace voltrace {

inline constexpr int LED_IMAGE_COUNT = 8;
inline constexpr int LED_IMAGE_SIZE = 10;

// The eight status-light images: cut from bitmap 141, 10 x 10 pixels each, with the
// white background made transparent by mask 142.
class CLedImages {
public:
    CLedImages();

    // Image index 0..7; a null image for any other index.
    QImage Image(int index) const;
    // Draws image index with its top-left corner at topLeft, in logical pixels, pixel
    // for pixel (no smoothing at any device pixel ratio). Other indices draw nothing.
    void Draw(QPainter& painter, QPoint topLeft, int index) const;

private:
    QImage m_images[LED_IMAGE_COUNT];
};

}  // namespace voltrace
