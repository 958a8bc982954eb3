// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>

namespace voltrace {

class CPlotButton;

// The name of the plot's hover refresh timer among the window's children.
inline constexpr char HOVER_REFRESH_TIMER[] = "hoverRefreshTimer";

// The plot takes up pointer moves every 100 ms, and only while one waits for it: the
// refresh starts at the plot's word that the pointer changed and ends at the first
// refresh with nothing to take up, so the program wakes once a second while the pointer
// is elsewhere.
class CHoverRefresh {
public:
    // The timer is a child of timerParent (the window), named HOVER_REFRESH_TIMER.
    CHoverRefresh(CPlotButton& plot, QObject& timerParent);

private:
    void Start();
    void Refresh();

    CPlotButton& m_plot;
    QTimer m_timer;
};

}  // namespace voltrace
