// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>

#include <array>

namespace voltrace {

// The centre shade of each of the eight LED images.
inline const std::array<QColor, 8> LED_CENTRE{
    QColor(192, 192, 192), QColor(192, 192, 192), QColor(192, 64, 64), QColor(226, 95, 95),
    QColor(255, 255, 128), QColor(255, 255, 166), QColor(0, 255, 0),   QColor(111, 255, 111)};

}  // namespace voltrace
