// SPDX-License-Identifier: MIT
#include "linux/controls/bitmap_label.h"

#include <QPainter>
#include <QStyle>

namespace voltrace {

CBitmapLabel::CBitmapLabel(QWidget* parent) : QLabel(parent) {}

void CBitmapLabel::paintEvent(QPaintEvent* event)
{
    const QPixmap shown = pixmap();
    if (shown.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    // As a label places its pixmap, but repeated rather than smoothed when scaled.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    style()->drawItemPixmap(&painter, contentsRect(), static_cast<int>(alignment()), shown);
}

}  // namespace voltrace
