// SPDX-License-Identifier: MIT
#include "linux/print/window_picture.h"

#include "linux/controls/printable_control.h"
#include "linux/print/window_frame.h"

#include <QPainter>
#include <QWidget>

namespace voltrace {

namespace {

// One widget's own paint, without its children, in its own coordinates.
void DrawOwnPaint(QPainter& painter, QWidget& widget)
{
    if (const auto* printable = dynamic_cast<const IPrintableControl*>(&widget)) {
        painter.save();
        printable->PaintControl(painter, true);
        painter.restore();
        return;
    }
    // QWidget::render straight onto a printer would rasterise; recorded into a
    // picture at screen resolution it stays vector and replays at any scale.
    QPicture own;
    const QWidget::RenderFlags flags =
        widget.autoFillBackground() ? QWidget::DrawWindowBackground : QWidget::RenderFlags();
    widget.render(&own, QPoint(), QRegion(widget.rect()), flags);
    painter.drawPicture(0, 0, own);
}

void DrawWidgetTree(QPainter& painter, QWidget& widget, const QWidget& window)
{
    DrawOwnPaint(painter, widget);
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Hidden controls are not part of the picture; dialogs owned by the window are
        // windows of their own.
        if (child == nullptr || child->isWindow() || !child->isVisibleTo(&window)) {
            continue;
        }
        painter.save();
        painter.translate(child->pos());
        painter.setClipRect(child->rect(), Qt::IntersectClip);
        DrawWidgetTree(painter, *child, window);
        painter.restore();
    }
}

}  // namespace

QPicture RecordWindowPicture(QWidget& window)
{
    QPicture picture;
    QPainter painter(&picture);
    DrawWindowFrame(painter, window);

    const QMargins frame = WindowFrameMargins(window);
    painter.translate(frame.left(), frame.top());
    painter.setClipRect(window.rect());
    painter.fillRect(window.rect(), window.palette().window());
    DrawWidgetTree(painter, window, window);
    painter.end();
    return picture;
}

}  // namespace voltrace
