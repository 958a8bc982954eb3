// SPDX-License-Identifier: MIT
#include "linux/window/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

namespace voltrace {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRounded(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // Division truncates towards zero, so the half takes the product's sign: 7 * 6 / 4 gives (42 +
    // 2) / 4 = 11, and -7 gives -11.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Dividing the advance by 26 gives twice the average, which adding 1 and halving rounds: 338
    // gives 13, then 14 / 2 = 7.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Average over the 52 letters, rounded, as the dialog manager measures a font.
    m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::X(int dlu) const
{
    return MulDivRounded(dlu, m_baseX, 4);
}

int DialogUnits::Y(int dlu) const
{
    return MulDivRounded(dlu, m_baseY, 8);
}

QRect DialogUnits::Rect(int x, int y, int cx, int cy) const
{
    // Sizes are rounded apart from positions: with a base of 6, X(1) + X(1) is 4 but X(2) is 3, so
    // adjoining edges can differ by a pixel.
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

QFont TemplateFont(const char* family, int pointSize)
{
    QFont font;
    // QFont accepts a missing family and silently substitutes another, so the check comes first.
    if (QFontDatabase::families().contains(QString::fromLatin1(family))) {
        font = QFont(QString::fromLatin1(family));
    } else {
        font = QGuiApplication::font();
    }
    font.setPointSize(pointSize);
    return font;
}

Qt::Alignment TemplateTextAlignment(TextAlign align)
{
    switch (align) {
    case TextAlign::Center: return Qt::AlignHCenter | Qt::AlignTop;
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignTop;
    case TextAlign::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace voltrace
