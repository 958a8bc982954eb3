// SPDX-License-Identifier: MIT
#include "linux/controls/bitmap_label.h"

#include "linux/controls/resource_images.h"

#include <QPainter>
#include <QStyle>

namespace voltrace {

CBitmapLabel::CBitmapLabel(int bitmapId, QWidget* parent) : QLabel(parent), m_bitmapId(bitmapId) {}

void CBitmapLabel::paintEvent(QPaintEvent* event)
{
    const QPixmap shown = pixmap();
    if (shown.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const qreal density = ScreenDensity(painter);
    if (m_bitmapId > 0 && density > 1.0) {
        const QImage dense = BitmapForDensity(m_bitmapId, density);
        if (dense.devicePixelRatio() > 1.0) {
            // Where the label places its pixmap, in the pixmap's logical size.
            const QRect place = style()->itemPixmapRect(contentsRect(), static_cast<int>(alignment()), shown);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(QRect(place.topLeft(), shown.deviceIndependentSize().toSize()), dense);
            return;
        }
    }
    // As a label places its pixmap, but repeated rather than smoothed when scaled.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    style()->drawItemPixmap(&painter, contentsRect(), static_cast<int>(alignment()), shown);
}

}  // namespace voltrace
