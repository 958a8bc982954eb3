// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

namespace voltrace {

// A static that shows one of the program's bitmaps. On a screen denser than one device
// pixel a pixel it draws the bitmap's scalable source, where there is one, rendered at the
// screen's own pixels. Otherwise it shows the bitmap pixel for pixel: scaled (a printer),
// each bitmap pixel becomes a block of its own colour, where a plain label would blend
// neighbouring pixels into colours the bitmap does not have.
class CBitmapLabel : public QLabel {
    Q_OBJECT
public:
    // bitmapId: the number of the bitmap it shows, for its scalable source; 0 for none.
    explicit CBitmapLabel(int bitmapId, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_bitmapId;
};

}  // namespace voltrace
