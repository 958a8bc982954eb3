// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QPainter;
class QRect;
class QWidget;

namespace voltrace {

// Whether a visible child of window (a top-level widget) overlaps rect, in the window's
// coordinates: such a part cannot be painted past Qt's repaint, which would paint the
// child over it.
bool ChildOverlaps(const QWidget& window, const QRect& rect);

// Paints rect of window (a top-level widget) straight into the picture Qt keeps of the
// window and puts just those pixels on the screen: no paint event, no background pass
// and no walk over the window's children, which Qt's repaint of the same square costs
// on every call. For a small square that changes on a timer and that no child covers;
// paint must cover every pixel of rect with opaque colour, and returns whether it
// painted.
//
// Returns false, having painted nothing, where the window cannot take it now: not shown,
// not on the screen (minimised, say), updates off, or its picture not yet made at the
// window's size. The caller then repaints the square through Qt.
bool PaintOntoScreen(QWidget& window, const QRect& rect, const std::function<bool(QPainter&)>& paint);

}  // namespace voltrace
