// SPDX-License-Identifier: MIT
#pragma once

class QPainter;

namespace voltrace {

// A control that paints itself through any painter, the screen's or a printer's,
// in its own logical coordinates (origin at its top-left corner). printing selects
// the printing colours and pen widths where a control has them.
class IPrintableControl {
public:
    virtual ~IPrintableControl() = default;
    virtual void PaintControl(QPainter& painter, bool printing) const = 0;
};

}  // namespace voltrace
