// SPDX-License-Identifier: MIT
#include "linux/controls/led_images.h"

#include "linux/controls/resource_images.h"

#include <QBrush>
#include <QPainter>

namespace voltrace {

namespace {

constexpr int LED_BITMAP = 141;
constexpr int LED_MASK_BITMAP = 142;

}  // namespace

CLedImages::CLedImages()
{
    const QImage strip = LoadBitmapResource(LED_BITMAP).convertToFormat(QImage::Format_ARGB32);
    const QImage mask = LoadBitmapResource(LED_MASK_BITMAP).convertToFormat(QImage::Format_RGB32);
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

void CLedImages::Draw(QPainter& painter, QPoint topLeft, int index) const
{
    if (index < 0 || index >= LED_IMAGE_COUNT || m_images[index].isNull()) {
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
    painter.drawImage(QRect(topLeft, QSize(LED_IMAGE_SIZE, LED_IMAGE_SIZE)), m_images[index]);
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
    if (colour != m_opaqueBackground) {
        for (int i = 0; i < LED_IMAGE_COUNT; ++i) {
            QImage laid(LED_IMAGE_SIZE, LED_IMAGE_SIZE, QImage::Format_RGB32);
            laid.fill(colour);
            QPainter onto(&laid);
            onto.drawImage(0, 0, m_images[i]);
            onto.end();
            // Opaque, so the pixmap takes the screen's own format.
            m_opaqueImages[i] = QPixmap::fromImage(laid);
        }
        m_opaqueBackground = colour;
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
