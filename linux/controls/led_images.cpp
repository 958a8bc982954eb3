// SPDX-License-Identifier: MIT
#include "linux/controls/led_images.h"

#include "linux/controls/resource_images.h"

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

}  // namespace voltrace
