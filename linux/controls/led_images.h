// SPDX-License-Identifier: MIT
#pragma once

#include "res/resources.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>

class QBrush;
class QPainter;

namespace voltrace {

// The status light's images: cut from the strip of res/resources.h, with the white
// background made transparent by its mask. On a screen denser than one device
// pixel a pixel they are drawn from the bitmap's scalable source instead, rendered at the
// screen's own pixels: the same discs in the same colours, with smooth edges.
class CLedImages {
public:
    CLedImages();

    // Image index 0..7; a null image for any other index.
    QImage Image(int index) const;
    // Draws image index with its top-left corner at topLeft, in logical pixels: on a denser
    // screen from the scalable source, elsewhere pixel for pixel (no smoothing at any scale
    // of the painter, as on a printer). Other indices draw nothing.
    void Draw(QPainter& painter, QPoint topLeft, int index) const;
    // Draws image index laid onto background so that it covers its whole square: a paint of
    // that square needs no background pass. The laid images are pixmaps in the screen's
    // pixel format, made at the first draw and again only when the background changes, so a
    // draw is a plain copy. Draws nothing and returns false for another index or for a
    // background that is not one opaque colour. The source is chosen as for Draw.
    bool DrawOpaque(QPainter& painter, QPoint topLeft, int index, const QBrush& background) const;

private:
    // The images for a screen of this density: the bitmap's at 1, else the scalable ones.
    const QImage* ImagesFor(qreal density) const;

    QImage m_images[LED_IMAGE_COUNT];
    mutable QImage m_denseImages[LED_IMAGE_COUNT];  // rendered for m_denseDensity
    mutable qreal m_denseDensity = 0.0;
    mutable QPixmap m_opaqueImages[LED_IMAGE_COUNT];
    mutable QColor m_opaqueBackground;  // the colour they were laid onto; invalid before
    mutable qreal m_opaqueDensity = 0.0;
};

}  // namespace voltrace
