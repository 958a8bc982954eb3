// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

namespace voltrace {

// Stands where the window paints the blinking status light, for assistive technology
// only: it paints nothing and takes no input, so the light looks as it always did,
// and it tells in words what the light's colour means. It follows the light's colour
// (the first image of its pair), not its blink.
//
// The widget itself stays hidden, and its accessible face reports it shown while its
// window is: a shown child over the light would be taken into the window's repaint of
// the light every second, a paint pass that draws nothing.
class CStatusLight : public QWidget {
    Q_OBJECT
public:
    explicit CStatusLight(QWidget* parent = nullptr);

    // The light's first image, 0, 2, 4 or 6: grey, red, yellow or green. A change is
    // announced to assistive technology.
    void SetLedBase(int ledBase);
    int LedBase() const { return m_ledBase; }

    // What the light says, as a screen reader reads it: "Status light: yellow,
    // running on battery".
    QString Meaning() const;

    // The colours and their meanings, one after another.
    static QString Legend();

private:
    int m_ledBase = 0;
};

// The words for one colour of the light: "yellow, running on battery". Any base other
// than 2, 4 or 6 is the grey light.
QString LedColourMeaning(int ledBase);

}  // namespace voltrace
