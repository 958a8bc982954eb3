// SPDX-License-Identifier: MIT
#pragma once

// The plot's keyboard readout: a cursor that steps minute by minute along the curves,
// where its crosshair stands and what it says in words. The crosshair and labels are
// then drawn by the hover readout's arithmetic, as for the pointer.

#include "core/curve_layout.h"

#include <string>

namespace voltrace {

inline constexpr int READOUT_STEP_MINUTES = 1;         // Left and Right
inline constexpr int READOUT_LARGE_STEP_MINUTES = 10;  // with Shift

enum class CursorMove { Back, Forward, LargeBack, LargeForward, First, Last };

// The cursor: the minute it stands at and the curve whose point it follows there.
struct ReadoutCursor {
    int minute = 0;
    int curve = CURVE_CHARGE;
    friend bool operator==(const ReadoutCursor&, const ReadoutCursor&) = default;
};

// The minute after a move among the n shown samples (0 .. n - 1): steps stop at the
// ends, First and Last jump to them. With no sample shown the minute is 0.
int StepMinute(int minute, CursorMove move, int n);

// Whether a curve of the layout is drawn through sample j: j is a point of one of its runs.
bool CurveDrawnAt(const CurveLayout& layout, int curve, int j);

// The cursor after a move. It keeps following its curve where that is drawn at the new
// minute, takes the other curve where only that one is, and keeps its curve otherwise.
ReadoutCursor MoveCursor(const ReadoutCursor& cursor, CursorMove move, const CurveLayout& layout);

// The cursor as the layout now stands: its minute kept among the shown samples and its
// curve the one a move to that minute would follow.
ReadoutCursor SettleCursor(const ReadoutCursor& cursor, const CurveLayout& layout);

// Where the readout's crosshair stands for a settled cursor: on its curve's point at its
// minute. Where no curve is drawn at that minute, in that sample's column, one row above
// the client rectangle: the vertical line and the time label show, the percent does not.
PixelPoint CursorPoint(const ReadoutCursor& cursor, const CurveLayout& layout, const PixelRect& client);

// The readout in words, for a settled cursor: the minute it stands at and the charge each
// curve shows there, "1:37: charge curve 45%, discharge curve 62% projected"; a curve not
// drawn at that minute is left out, and with neither: "1:37: no curve".
std::string CursorText(const ReadoutCursor& cursor, const CurveLayout& layout);

}  // namespace voltrace
