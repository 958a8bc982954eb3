// SPDX-License-Identifier: MIT
#include "linux/controls/color_label.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace voltrace {

CColorLabel::CColorLabel(QWidget* parent) : CColorLabel(QString(), parent) {}

CColorLabel::CColorLabel(const QString& text, QWidget* parent)
    : QLabel(parent), m_backColor(palette().color(QPalette::Button)),
      m_textColor(palette().color(QPalette::WindowText))
{
    // It paints its text as plain text; set so, no text is looked at for markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    m_backBrush = QBrush(m_backColor);
    // The colours are the label's own from now on; later palette changes do not reach it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CColorLabel::PaintControl(QPainter& painter, bool /*printing*/) const
{
    painter.save();
    const QRect area = contentsRect();
    painter.fillRect(rect(), m_backBrush);
    const QPixmap image = pixmap();
    if (!image.isNull()) {
        style()->drawItemPixmap(&painter, area, alignment(), image);
    } else {
        painter.setPen(m_textColor);
        painter.setFont(font());
        int flags = static_cast<int>(alignment());
        if (wordWrap()) {
            flags |= Qt::TextWordWrap;
        }
        painter.drawText(area, flags, text());
    }
    painter.restore();
}

void CColorLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    PaintControl(painter, false);
}

}  // namespace voltrace
