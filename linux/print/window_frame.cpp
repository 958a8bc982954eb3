// SPDX-License-Identifier: MIT
#include "linux/print/window_frame.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace voltrace {

namespace {

constexpr int FRAME_WIDTH = 4;  // a sizing-free dialog frame: a raised 2-pixel edge and 2 of face
constexpr int MIN_CAPTION_HEIGHT = 18;

QFont CaptionFont(const QWidget& window)
{
    QFont font = window.font();
    font.setBold(true);
    return font;
}

int CaptionHeight(const QWidget& window)
{
    return std::max(MIN_CAPTION_HEIGHT, QFontMetrics(CaptionFont(window)).height() + 4);
}

// One line of a bevel: top and left edges in one colour, right and bottom in another.
void DrawBevelLine(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

// A raised two-pixel edge on the outermost pixels of r. The outer line starts in the
// face colour, so that the frame's outline stays visible on white paper.
void DrawRaisedEdge(QPainter& painter, const QRect& r, const QPalette& palette)
{
    DrawBevelLine(painter, r, palette.button().color(), palette.shadow().color());
    DrawBevelLine(painter, r.adjusted(1, 1, -1, -1), palette.light().color(), palette.dark().color());
}

// The caption's close box: a raised square button with a cross.
void DrawCloseBox(QPainter& painter, const QRect& box, const QPalette& palette)
{
    painter.fillRect(box, palette.button());
    DrawRaisedEdge(painter, box, palette);
    const int inset = std::max(3, box.width() / 4);
    const QRect cross = box.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(palette.buttonText().color(), 2, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

}  // namespace

QMargins WindowFrameMargins(const QWidget& window)
{
    return QMargins(FRAME_WIDTH, FRAME_WIDTH + CaptionHeight(window), FRAME_WIDTH, FRAME_WIDTH);
}

QSize FramedWindowSize(const QWidget& window)
{
    return window.size().grownBy(WindowFrameMargins(window));
}

void DrawWindowFrame(QPainter& painter, const QWidget& window)
{
    const QPalette& palette = window.palette();
    const QRect outer(QPoint(0, 0), FramedWindowSize(window));
    painter.save();
    painter.fillRect(outer, palette.window());
    DrawRaisedEdge(painter, outer, palette);

    const int captionHeight = CaptionHeight(window);
    const QRect caption(FRAME_WIDTH, FRAME_WIDTH, outer.width() - 2 * FRAME_WIDTH, captionHeight - 1);
    painter.fillRect(caption, palette.highlight());

    const int boxSide = std::max(0, caption.height() - 4);
    const QRect closeBox(caption.right() - 1 - boxSide, caption.top() + 2, boxSide, boxSide);
    if (boxSide > 0 && closeBox.left() > caption.left()) {
        DrawCloseBox(painter, closeBox, palette);
    }

    const QFont font = CaptionFont(window);
    const QRect titleArea(caption.left() + 4, caption.top(), closeBox.left() - 4 - (caption.left() + 4),
                          caption.height());
    if (titleArea.width() > 0) {
        painter.setFont(font);
        painter.setPen(palette.highlightedText().color());
        const QString title =
            QFontMetrics(font).elidedText(window.windowTitle(), Qt::ElideRight, titleArea.width());
        painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
    painter.restore();
}

}  // namespace voltrace
