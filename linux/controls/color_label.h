// SPDX-License-Identifier: MIT
#pragma once

#include "linux/controls/printable_control.h"

#include <QBrush>
#include <QColor>
#include <QLabel>

namespace voltrace {

// A static text that paints itself with its own background brush and text colour,
// both taken from the desktop's colours when it is constructed and never changed.
class CColorLabel : public QLabel, public IPrintableControl {
    Q_OBJECT
public:
    explicit CColorLabel(QWidget* parent = nullptr);
    explicit CColorLabel(const QString& text, QWidget* parent = nullptr);

    // Background, then the text (or pixmap) as the label's alignment places it.
    void PaintControl(QPainter& painter, bool printing) const override;

    QBrush m_backBrush;  // solid brush of m_backColor
    QColor m_backColor;  // the palette's button colour at construction
    QColor m_textColor;  // the palette's window-text colour at construction

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace voltrace
