// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

namespace voltrace {

// A static that shows one of the program's bitmaps pixel for pixel: on a scaled screen
// each bitmap pixel becomes a block of its own colour, where a plain label would blend
// neighbouring pixels into colours the bitmap does not have.
class CBitmapLabel : public QLabel {
    Q_OBJECT
public:
    explicit CBitmapLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace voltrace
