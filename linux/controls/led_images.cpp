// SPDX-License-Identifier: MIT
#include "linux/controls/led_images.h"

#include "linux/controls/resource_images.h"

#include <QBrush>
#include <QPainter>

#include <cmath>

namespace voltrace {

namespace {

// Draws with smoothing on, as a scalable image rendered finer than the screen is drawn.
template <typename Draw>
void DrawSmooth(QPainter& painter, Draw&& draw)
{
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (!smooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    draw();
    if (!smooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
}

}  // namespace

CLedImages::CLedImages()
{
    const QImage strip = LoadBitmapResource(IDB_LED_IMAGES).convertToFormat(QImage::Format_ARGB32);
    const QImage mask = LoadBitmapResource(IDB_LED_MASK).convertToFormat(QImage::Format_RGB32);
    for (int index = 0; index < LED_IMAGE_COUNT; ++index) {
        QImage image = strip.copy(index * LED_IMAGE_SIZE, 0, LED_IMAGE_SIZE, LED_IMAGE_SIZE);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The mask is black where the disc is and white where the background shows.
                const int maskX = index * LED_IMAGE_SIZE + x;
                const bool background =
                    maskX >= mask.width() || y >= mask.height() || qGray(mask.pixel(maskX, y)) >= 128;
                if (background) {
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
                }
            }
        }
        // Kept premultiplied, the format the raster painter blends from without
        // converting every pixel at each paint; the discs' alpha is 0 or 255, so the
        // pixels stay exactly the same.
        m_images[index] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

QImage CLedImages::Image(int index) const
{
    if (index < 0 || index >= LED_IMAGE_COUNT) {
        return QImage();
    }
    return m_images[index];
}

const QImage* CLedImages::ImagesFor(qreal density) const
{
    if (!(density > 1.0)) {
        return m_images;
    }
    if (density != m_denseDensity) {
        const QImage strip = BitmapForDensity(IDB_LED_IMAGES, density);
        if (strip.devicePixelRatio() <= 1.0) {
            return m_images;  // no scalable source
        }
        const int side = strip.height();  // the strip's images are square
        for (int index = 0; index < LED_IMAGE_COUNT; ++index) {
            m_denseImages[index] = strip.copy(index * side, 0, side, side);
            m_denseImages[index].setDevicePixelRatio(strip.devicePixelRatio());
        }
        m_denseDensity = density;
    }
    return m_denseImages;
}

void CLedImages::Draw(QPainter& painter, QPoint topLeft, int index) const
{
    if (index < 0 || index >= LED_IMAGE_COUNT || m_images[index].isNull()) {
        return;
    }
    const QRect square(topLeft, QSize(LED_IMAGE_SIZE, LED_IMAGE_SIZE));
    const qreal density = ScreenDensity(painter);
    const QImage* images = ImagesFor(density);
    if (images != m_images) {
        DrawSmooth(painter, [&] { painter.drawImage(square, images[index]); });
        return;
    }
    // Target size in logical pixels: each image pixel covers one logical pixel whatever
    // the device's scale, repeated rather than blended. The hint is turned off only when
    // it is on: saving and restoring the painter's whole state would cost more than the
    // draw itself, once a second.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (smooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    painter.drawImage(square, m_images[index]);
    if (smooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
}

bool CLedImages::DrawOpaque(QPainter& painter, QPoint topLeft, int index, const QBrush& background) const
{
    if (index < 0 || index >= LED_IMAGE_COUNT || m_images[index].isNull() ||
        background.style() != Qt::SolidPattern || background.color().alpha() != 255) {
        return false;
    }
    const QColor colour = background.color();
    const QImage* images = ImagesFor(ScreenDensity(painter));
    const qreal imageDensity = images[index].devicePixelRatio();
    if (colour != m_opaqueBackground || imageDensity != m_opaqueDensity) {
        for (int i = 0; i < LED_IMAGE_COUNT; ++i) {
            QImage source = images[i];
            source.setDevicePixelRatio(1.0);  // laid pixel onto pixel
            QImage laid(source.size(), QImage::Format_RGB32);
            laid.fill(colour);
            QPainter onto(&laid);
            onto.drawImage(0, 0, source);
            onto.end();
            laid.setDevicePixelRatio(imageDensity);
            // Opaque, so the pixmap takes the screen's own format.
            m_opaqueImages[i] = QPixmap::fromImage(laid);
        }
        m_opaqueBackground = colour;
        m_opaqueDensity = imageDensity;
    }
    if (imageDensity != 1.0) {
        DrawSmooth(painter, [&] {
            painter.drawPixmap(QRect(topLeft, QSize(LED_IMAGE_SIZE, LED_IMAGE_SIZE)), m_opaqueImages[index]);
        });
        return true;
    }
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    if (smooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    // At the pixmap's own size: the painter's scale, if any, makes one image pixel cover one
    // logical pixel.
    painter.drawPixmap(topLeft, m_opaqueImages[index]);
    if (smooth) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    return true;
}

}  // namespace voltrace
