// SPDX-License-Identifier: MIT
#include "linux/controls/status_light.h"

#include <QAccessible>
#include <QStringList>

namespace voltrace {

// Keeps the base number of the light's colour and turns it into words through one table, which the
// single meaning and the legend share. A change is stored first and announced afterwards as a name
// change, so Meaning already gives the new words when the event goes out.
CStatusLight::CStatusLight(QWidget* parent) : QWidget(parent)
{
    // Clicks and the pointer go to the window beneath, as if nothing were here.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setVisible(false);
}

void CStatusLight::SetLedBase(int ledBase)
{
    // An unchanged base announces nothing, so repeated calls stay silent.
    if (ledBase == m_ledBase) {
        return;
    }
    m_ledBase = ledBase;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString CStatusLight::Meaning() const
{
    return QStringLiteral("Status light: ") + LedColourMeaning(m_ledBase);
}

namespace {

struct LedColour {
    int ledBase;
    const char* colour;
    const char* meaning;
};

// The light's colours as the status tick chooses them.
constexpr LedColour LED_COLOURS[] = {
    {0, "grey", "on external power, not charging"},
    {2, "red", "battery status unknown"},
    {4, "yellow", "running on battery"},
    {6, "green", "charging"},
};

const LedColour& ColourOf(int ledBase)
{
    for (const LedColour& colour : LED_COLOURS) {
        if (colour.ledBase == ledBase) {
            return colour;
        }
    }
    // A base outside the table, such as 3, gets the first row, so grey must stay first.
    return LED_COLOURS[0];
}

}  // namespace

QString CStatusLight::Legend()
{
    QStringList parts;
    for (const LedColour& colour : LED_COLOURS) {
        parts << QStringLiteral("%1: %2").arg(QLatin1String(colour.colour), QLatin1String(colour.meaning));
    }
    QString legend = parts.join(QStringLiteral("; "));
    // The first part starts with "grey", which becomes "Grey"; the table has rows, so index 0
    // exists.
    legend[0] = legend[0].toUpper();
    return legend;
}

QString LedColourMeaning(int ledBase)
{
    const LedColour& colour = ColourOf(ledBase);
    return QStringLiteral("%1, %2").arg(QLatin1String(colour.colour), QLatin1String(colour.meaning));
}

}  // namespace voltrace
