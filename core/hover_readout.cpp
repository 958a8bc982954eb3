// SPDX-License-Identifier: MIT
#include "core/hover_readout.h"

#include <algorithm>
#include <cstdio>

namespace voltrace {

namespace {

// Label boxes and readout numbers are worked out in 64 bits, so a result past the 32-bit range
// saturates at its limit here instead of wrapping.
std::int32_t Clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

PixelRect BoxAround(std::int64_t x, std::int64_t y)
{
    return {Clamp32(x - HOVER_LABEL_HALF), Clamp32(y - HOVER_LABEL_HALF), Clamp32(x + HOVER_LABEL_HALF),
            Clamp32(y + HOVER_LABEL_HALF)};
}

// An empty or reversed range contains nothing, so a client 10 pixels wide, with 5 taken off each
// side, gets no label.
bool StrictlyInside(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return low < value && value < high;
}

}  // namespace

bool CHoverState::RecordMove(PixelPoint p, bool wasTracking)
{
    // wasTracking is the flag from before this move asked for a leave notification, so the first
    // move after a leave counts as a change even at the same pixel, provided the request was
    // granted.
    const bool changed = m_leaveTracking != wasTracking || !(p == m_pointerPos);
    m_pointerPos = p;
    if (changed) {
        // Only ever set here: a repeated message at the same place must not cancel
        // a change that no refresh has taken over yet.
        m_hoverMoved = true;
        // Without a pending leave notification nothing would clear the overlay later, so a refused
        // request keeps it hidden.
        m_hoverInside = m_leaveTracking;
    }
    return changed;
}

void CHoverState::OnMouseLeave()
{
    // Leaving counts as a change too: the next TakeOverChange then asks for the redraw that
    // removes the crosshair.
    m_hoverMoved = true;
    m_leaveTracking = false;
    m_hoverInside = false;
}

bool CHoverState::TakeOverChange()
{
    if (!m_hoverMoved) {
        return false;
    }
    m_crossPos = m_pointerPos;
    m_hoverMoved = false;
    return true;
}

bool CHoverState::CrosshairShown(const PixelRect& client) const
{
    return m_hoverInside && StrictlyInside(m_crossPos.x, client.left, client.right);
}

int PercentAt(const PixelRect& client, std::int32_t cy)
{
    const std::int64_t height = client.Height();
    if (height == 0) {
        return 100;
    }
    // With top 0 and height 200, row 50 gives -5000 / 200 + 100 = 75.
    return Clamp32((static_cast<std::int64_t>(client.top) - cy) * 100 / height + 100);
}

void QuarterHourAt(const PixelRect& client, std::int32_t cx, int& hours, int& minutes)
{
    const std::int64_t width = client.Width();
    // Adding 7 before cutting down to a multiple of 15 rounds to the nearest quarter: minute 50
    // becomes 57 and reads 0:45, minute 53 becomes 60 and reads 1:00.
    const std::int64_t minute =
        (width == 0 ? 0 : (static_cast<std::int64_t>(cx) - client.left) * 240 / width) + 7;
    hours = Clamp32(minute / 60);
    minutes = static_cast<int>((minute % 60) / 15 * 15);
}

bool PercentLabel(const PixelRect& client, PixelPoint cross, HoverLabel& label)
{
    if (!StrictlyInside(cross.y, static_cast<std::int64_t>(client.top) + HOVER_EDGE_MARGIN,
                        static_cast<std::int64_t>(client.bottom) - HOVER_EDGE_MARGIN)) {
        return false;
    }
    const std::int64_t middle = client.left + static_cast<std::int64_t>(client.Width()) / 2;
    label.box = BoxAround(middle, cross.y);
    std::snprintf(label.text, sizeof label.text, "  %d%%  ", PercentAt(client, cross.y));
    return true;
}

bool TimeLabel(const PixelRect& client, PixelPoint cross, HoverLabel& label)
{
    if (!StrictlyInside(cross.x, static_cast<std::int64_t>(client.left) + HOVER_EDGE_MARGIN,
                        static_cast<std::int64_t>(client.right) - HOVER_EDGE_MARGIN)) {
        return false;
    }
    const std::int64_t middle = client.top + static_cast<std::int64_t>(client.Height()) / 2;
    label.box = BoxAround(cross.x, middle);
    int hours = 0;
    int minutes = 0;
    QuarterHourAt(client, cross.x, hours, minutes);
    std::snprintf(label.text, sizeof label.text, " %d:%02d ", hours, minutes);
    return true;
}

}  // namespace voltrace
