// SPDX-License-Identifier: MIT
#pragma once

#include "linux/controls/led_images.h"

#include <QRect>

class QPaintEvent;
class QPainter;
class QWidget;

namespace voltrace {

// The status LED, drawn onto the window's own background over the hidden control 1009:
// the window has no widget of its own for it. Each tick puts the new image on the screen
// at once; the window's paint and its print draw the image last shown.
class CLedPainter {
public:
    explicit CLedPainter(QWidget& window);

    // The LED's square in the window's coordinates, once the controls are laid out; they
    // keep their places from then on.
    void Place(const QRect& square);
    QRect Square() const { return m_square; }
    // The image shown, 0..7.
    int Image() const { return m_image; }

    // Shows image now, instead of through a posted update that wakes the event loop a
    // second time: straight onto the screen where it can, else through Qt's repaint of
    // the square.
    void Show(int image);
    // Shows image with the window's coming paint; marks the square only when it changes.
    void ShowAtNextPaint(int image);

    // The window's paint: draws the LED where the event's region meets its square.
    void Paint(const QPaintEvent& event);
    // The LED as printed, over whatever the printed window has under it.
    void Print(QPainter& painter) const;

private:
    // The LED put on the screen past Qt's repaint of its square: that repaint paints the
    // window's background under it, sends the window a paint event and walks every
    // control to find the ones over it, once a second for ten by ten pixels. False where
    // the window cannot take it now (see PaintOntoScreen), a control lies over the
    // square, or the window's background is not one colour: then Qt repaints the square.
    bool PaintOntoScreen();
    // The LED laid onto the window's background, covering its whole square; false, having
    // drawn nothing, where that background is not one opaque colour.
    bool DrawOpaque(QPainter& painter) const;

    QWidget& m_window;
    CLedImages m_images;
    QRect m_square;
    int m_image = 0;
    bool m_clearOfControls = false;  // no control lies over the square
};

}  // namespace voltrace
