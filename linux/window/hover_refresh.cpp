// SPDX-License-Identifier: MIT
#include "linux/window/hover_refresh.h"

#include "linux/controls/plot_button.h"

namespace voltrace {

CHoverRefresh::CHoverRefresh(CPlotButton& plot, QObject& timerParent) : m_plot(plot), m_timer(&timerParent)
{
    m_timer.setObjectName(QLatin1String(HOVER_REFRESH_TIMER));
    m_timer.setTimerType(Qt::CoarseTimer);
    m_timer.setInterval(100);
    QObject::connect(&m_plot, &CPlotButton::hoverChanged, &m_timer, [this] { Start(); });
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Refresh(); });
}

void CHoverRefresh::Start()
{
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void CHoverRefresh::Refresh()
{
    // A refresh that had nothing to take up ends the refresh until the next move.
    const bool pending = m_plot.HoverPending();
    m_plot.RefreshHover();
    if (!pending) {
        m_timer.stop();
    }
}

}  // namespace voltrace
