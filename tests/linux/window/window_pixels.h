// SPDX-License-Identifier: MIT
#pragma once

#include <QBackingStore>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <qpa/qplatformbackingstore.h>

#include <array>

namespace voltrace {

// The centre shade of each of the eight LED images.
inline const std::array<QColor, 8> LED_CENTRE{
    QColor(192, 192, 192), QColor(192, 192, 192), QColor(192, 64, 64), QColor(226, 95, 95),
    QColor(255, 255, 128), QColor(255, 255, 166), QColor(0, 255, 0),   QColor(111, 255, 111)};

// What the window last put on the screen, in the screen's own pixels: the picture the
// window's backing store keeps, which a fresh render (grab) would not show.
inline QImage ScreenFrame(QWidget& window)
{
    return window.backingStore()->handle()->toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace voltrace
