// SPDX-License-Identifier: MIT
#include "core/readout_cursor.h"

#include <algorithm>
#include <cstdio>

namespace voltrace {

int StepMinute(int minute, CursorMove move, int n)
{
    if (n <= 0) {
        return 0;
    }
    const int last = n - 1;
    const int from = std::clamp(minute, 0, last);
    switch (move) {
    case CursorMove::Back: return std::max(0, from - READOUT_STEP_MINUTES);
    case CursorMove::Forward: return std::min(last, from + READOUT_STEP_MINUTES);
    case CursorMove::LargeBack: return std::max(0, from - READOUT_LARGE_STEP_MINUTES);
    case CursorMove::LargeForward: return std::min(last, from + READOUT_LARGE_STEP_MINUTES);
    case CursorMove::First: return 0;
    case CursorMove::Last: return last;
    }
    return from;
}

bool CurveDrawnAt(const CurveLayout& layout, int curve, int j)
{
    if (curve < 0 || curve >= CURVE_COUNT || j < 0 || j >= layout.n) {
        return false;
    }
    for (int r = 0; r < layout.runCount[curve]; ++r) {
        const PlotRun& run = layout.runs[curve][r];
        if (j >= run.first && j < run.first + run.count) {
            return true;
        }
    }
    return false;
}

namespace {

ReadoutCursor AtMinute(const ReadoutCursor& cursor, int minute, const CurveLayout& layout)
{
    ReadoutCursor moved{minute, cursor.curve == CURVE_DISCHARGE ? CURVE_DISCHARGE : CURVE_CHARGE};
    const int other = moved.curve == CURVE_CHARGE ? CURVE_DISCHARGE : CURVE_CHARGE;
    if (!CurveDrawnAt(layout, moved.curve, minute) && CurveDrawnAt(layout, other, minute)) {
        moved.curve = other;
    }
    return moved;
}

// The charge a curve shows at a sample: the charge curve's value, the discharge curve's
// 100 minus its value, each as the whole percent the point is placed at.
int ShownCharge(const CurveLayout& layout, int curve, int j)
{
    const std::int32_t percent = PlotPercent(layout.smoothed[curve][j]);
    return curve == CURVE_CHARGE ? percent : 100 - percent;
}

}  // namespace

ReadoutCursor MoveCursor(const ReadoutCursor& cursor, CursorMove move, const CurveLayout& layout)
{
    return AtMinute(cursor, StepMinute(cursor.minute, move, layout.n), layout);
}

ReadoutCursor SettleCursor(const ReadoutCursor& cursor, const CurveLayout& layout)
{
    const int minute = layout.n <= 0 ? 0 : std::clamp(cursor.minute, 0, layout.n - 1);
    return AtMinute(cursor, minute, layout);
}

PixelPoint CursorPoint(const ReadoutCursor& cursor, const CurveLayout& layout, const PixelRect& client)
{
    if (CurveDrawnAt(layout, cursor.curve, cursor.minute)) {
        return layout.points[cursor.curve][cursor.minute];
    }
    return {SampleX(layout.area, cursor.minute), ToPixel(std::int64_t{client.top} - 1)};
}

std::string CursorText(const ReadoutCursor& cursor, const CurveLayout& layout)
{
    char text[96];
    int length = std::snprintf(text, sizeof text, "%d:%02d:", cursor.minute / 60, cursor.minute % 60);
    const char* separator = " ";
    bool any = false;
    for (int curve = 0; curve < CURVE_COUNT; ++curve) {
        if (!CurveDrawnAt(layout, curve, cursor.minute)) {
            continue;
        }
        any = true;
        const bool projected = layout.states[curve][cursor.minute] == SAMPLE_PROJECTED;
        length +=
            std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%s%s curve %d%%%s",
                          separator, curve == CURVE_CHARGE ? "charge" : "discharge",
                          ShownCharge(layout, curve, cursor.minute), projected ? " projected" : "");
        separator = ", ";
    }
    if (!any) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), " no curve");
    }
    return text;
}

}  // namespace voltrace
