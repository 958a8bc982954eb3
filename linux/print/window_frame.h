// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QSize>

class QPainter;
class QWidget;

namespace voltrace {

// The frame and caption the program draws around a window's picture: the window
// manager's own decoration cannot be captured, so the printed window gets a plain
// dialog frame with a title bar carrying the window's title.
QMargins WindowFrameMargins(const QWidget& window);

// The whole picture's size in window pixels: the window with its frame and caption.
QSize FramedWindowSize(const QWidget& window);

// Draws the frame and caption of window into painter, in window pixels with the
// picture's top-left corner at (0, 0). The client area is left for the window to fill.
void DrawWindowFrame(QPainter& painter, const QWidget& window);

}  // namespace voltrace
