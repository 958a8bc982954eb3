// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <array>

namespace voltrace {

// The centre shade of each of the eight LED images.
inline const std::array<QColor, 8> LED_CENTRE{
    QColor(192, 192, 192), QColor(192, 192, 192), QColor(192, 64, 64), QColor(226, 95, 95),
    QColor(255, 255, 128), QColor(255, 255, 166), QColor(0, 255, 0),   QColor(111, 255, 111)};

// What the window last put on the screen: the offscreen platform keeps each window's
// picture, which a fresh render (grab) would not show.
inline QImage ScreenFrame(QWidget& window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace voltrace
