// SPDX-License-Identifier: MIT
#include "linux/controls/screen_paint.h"

#include <QBackingStore>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace voltrace {

// Paints a small rectangle of a window straight into its backing store and flushes it, next to a
// test for child widgets in the way; only a callback that reports success gets its pixels flushed.
bool ChildOverlaps(const QWidget& window, const QRect& rect)
{
    for (const QObject* object : window.children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden() && child->geometry().intersects(rect)) {
            return true;
        }
    }
    return false;
}

bool PaintOntoScreen(QWidget& window, const QRect& rect, const std::function<bool(QPainter&)>& paint)
{
    QWindow* const surface = window.windowHandle();
    QBackingStore* const store = window.backingStore();
    // The rectangle must lie wholly inside: 10 pixels from x = 95 in a window 100 wide are
    // refused.
    if (!window.isWindow() || !window.isVisible() || !window.updatesEnabled() || surface == nullptr ||
        !surface->isExposed() || store == nullptr || store->size() != window.size() ||
        !window.rect().contains(rect)) {
        return false;
    }
    store->beginPaint(rect);
    bool painted = false;
    {
        // The block destroys the painter before endPaint, which must not run while one is active.
        QPainter painter(store->paintDevice());
        if (painter.isActive()) {
            painted = paint(painter);
        }
    }
    store->endPaint();
    if (painted) {
        store->flush(rect, surface);
    }
    return painted;
}

}  // namespace voltrace
