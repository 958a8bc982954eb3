// SPDX-License-Identifier: MIT
#pragma once

#include "linux/controls/printable_control.h"

#include <QWidget>

namespace voltrace {

// The battery gauge: one solid bar rising from the bottom of its client area in
// proportion to the position within the range, in the colour of m_colorState.
// A one-pixel border surrounds the client area, as on a bordered progress bar.
class CGaugeCtrl : public QWidget, public IPrintableControl {
    Q_OBJECT
public:
    explicit CGaugeCtrl(QWidget* parent = nullptr);

    // Range and position behave as a progress bar's: the position is kept inside the range.
    void SetRange32(int lower, int upper);
    void SetStep(int step);
    void SetPos(int position);
    int GetPos() const { return m_position; }
    int GetRangeLower() const { return m_lower; }
    int GetRangeUpper() const { return m_upper; }
    int GetStep() const { return m_step; }

    // Stores a new colour state and repaints; the same state again does nothing.
    void SetColorState(int state);

    // Border, background above the bar and the bar, in the widget's coordinates.
    void PaintControl(QPainter& painter, bool printing) const override;

    // The client area inside the border, in the widget's coordinates.
    QRect ClientRect() const;

    int m_colorState = 3;  // 1 red, 2 yellow, 3 blue, 4 green, else grey

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    int m_position = 0;
};

}  // namespace voltrace
