// SPDX-License-Identifier: MIT
#include "linux/window/led_painter.h"

#include "linux/controls/screen_paint.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace voltrace {

CLedPainter::CLedPainter(QWidget& window) : m_window(window) {}

void CLedPainter::Place(const QRect& square)
{
    m_square = square;
    m_clearOfControls = !ChildOverlaps(m_window, m_square);
}

void CLedPainter::Show(int image)
{
    m_image = image;
    if (!PaintOntoScreen()) {
        m_window.repaint(m_square);
    }
}

void CLedPainter::ShowAtNextPaint(int image)
{
    if (m_image != image) {
        m_image = image;
        m_window.update(m_square);
    }
}

void CLedPainter::Paint(const QPaintEvent& event)
{
    // Qt fills the window's background first. The window is not marked opaque
    // (Qt::WA_OpaquePaintEvent) to save that pass on the LED's square: on X11 every flush
    // of such a window takes an extra CopyArea request, which costs what the pass saved.
    if (!event.region().intersects(m_square)) {
        return;
    }
    QPainter painter(&m_window);
    if (!DrawOpaque(painter)) {
        m_images.Draw(painter, m_square.topLeft(), m_image);
    }
}

void CLedPainter::Print(QPainter& painter) const
{
    m_images.Draw(painter, m_square.topLeft(), m_image);
}

bool CLedPainter::PaintOntoScreen()
{
    if (!m_clearOfControls) {
        return false;
    }
    return voltrace::PaintOntoScreen(m_window, m_square,
                                     [this](QPainter& painter) { return DrawOpaque(painter); });
}

bool CLedPainter::DrawOpaque(QPainter& painter) const
{
    return m_images.DrawOpaque(painter, m_square.topLeft(), m_image,
                               m_window.palette().brush(QPalette::Window));
}

}  // namespace voltrace
