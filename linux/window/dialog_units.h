// SPDX-License-Identifier: MIT
#pragma once

#include "res/dialog_template.h"

#include <QFont>
#include <QRect>

namespace voltrace {

// Converts dialog units to pixels with the metrics of a template's font: the horizontal
// base unit is the average width of the 52 Latin letters, the vertical one the font
// height; x = dlu * base / 4 and y = dlu * base / 8, rounded as the dialog manager does.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int X(int dlu) const;
    int Y(int dlu) const;
    QRect Rect(int x, int y, int cx, int cy) const;
    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

// The template's font when the system has that family, otherwise the desktop's
// interface font, at the template's point size.
QFont TemplateFont(const char* family, int pointSize);

// How a template's static text sits in its rectangle: drawn from the top edge,
// left, centred or right as the template says.
Qt::Alignment TemplateTextAlignment(TextAlign align);

}  // namespace voltrace
