// SPDX-License-Identifier: MIT
#pragma once

// The plot's hover readout as plain data: the pointer bookkeeping between mouse
// messages and the 100-ms refresh, and the crosshair and label arithmetic.

#include "core/plot_geometry.h"

#include <cstdint>

namespace voltrace {

inline constexpr RgbColor CROSSHAIR_COLOR{0, 255, 0};
inline constexpr int HOVER_EDGE_MARGIN = 5;  // a label is left out this close to an edge
inline constexpr int HOVER_LABEL_HALF = 20;  // label boxes reach this far from their anchor

// The pointer state of the plot. Mouse messages only record; Refresh hands a change
// over to the picture, at most once per refresh period.
class CHoverState {
public:
    // A pointer move to p, in client coordinates. requestLeave asks the platform for
    // a leave notification and says whether it was granted; it is called only while
    // none is pending. Returns true when the move recorded a change.
    template <typename RequestLeave>
    bool OnMouseMove(PixelPoint p, RequestLeave&& requestLeave)
    {
        const bool wasTracking = m_leaveTracking;
        if (!wasTracking) {
            m_leaveTracking = requestLeave();
        }
        return RecordMove(p, wasTracking);
    }

    // The leave notification arrived.
    void OnMouseLeave();

    // Takes the last pointer position over as the crosshair when anything changed
    // since the last refresh. Returns whether it did (the picture must be redrawn).
    bool TakeOverChange();

    // Whether the crosshair is drawn in a client rectangle: the pointer is inside and
    // the crosshair's x lies strictly between the left and right edges.
    bool CrosshairShown(const PixelRect& client) const;

    // A pointer or tracking change waits for the next refresh.
    bool ChangePending() const { return m_hoverMoved; }
    // The pointer is over the plot: the overlay is drawn.
    bool PointerInside() const { return m_hoverInside; }
    // A leave notification was granted and has not arrived yet.
    bool LeavePending() const { return m_leaveTracking; }
    // Where the overlay is drawn: the pointer position the last refresh took over.
    PixelPoint CrossPos() const { return m_crossPos; }

private:
    bool RecordMove(PixelPoint p, bool wasTracking);

    bool m_hoverMoved = false;     // pointer or tracking changed since the last refresh
    bool m_hoverInside = false;    // the pointer is over the plot: draw the overlay
    bool m_leaveTracking = false;  // a leave notification is pending
    PixelPoint m_pointerPos;       // last pointer position from a move
    PixelPoint m_crossPos;         // position the overlay is drawn at
};

// One label of the readout: its text, centred in its box and cut off at it.
struct HoverLabel {
    PixelRect box;
    char text[16] = {};
};

// The percent label at the crosshair's height, unless cy is within the margin of the
// top or bottom edge (false). Measured over the whole client rectangle: 100 at its top row.
bool PercentLabel(const PixelRect& client, PixelPoint cross, HoverLabel& label);

// The time label under the crosshair, unless cx is within the margin of the left or
// right edge (false): the minute under the pointer to the nearest quarter hour, the
// client's full width spanning four hours.
bool TimeLabel(const PixelRect& client, PixelPoint cross, HoverLabel& label);

// The value and time shown by the two labels, for callers that need the numbers.
int PercentAt(const PixelRect& client, std::int32_t cy);
void QuarterHourAt(const PixelRect& client, std::int32_t cx, int& hours, int& minutes);

}  // namespace voltrace
