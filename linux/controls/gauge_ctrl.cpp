// SPDX-License-Identifier: MIT
#include "linux/controls/gauge_ctrl.h"

#include "core/gauge_geometry.h"
#include "linux/controls/painting.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>

namespace voltrace {

namespace {

const QColor BORDER_COLOR(0, 0, 0);  // the window-frame colour of a bordered control

}  // namespace

CGaugeCtrl::CGaugeCtrl(QWidget* parent) : QWidget(parent)
{
    // The paint covers every pixel, so a repaint needs no erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CGaugeCtrl::SetRange32(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    SetPos(m_position);
    update();
}

void CGaugeCtrl::SetStep(int step)
{
    m_step = step;
}

void CGaugeCtrl::SetPos(int position)
{
    // A progress bar keeps its position inside its range.
    const int low = std::min(m_lower, m_upper);
    const int high = std::max(m_lower, m_upper);
    const int clamped = std::clamp(position, low, high);
    if (clamped != m_position) {
        m_position = clamped;
        update();
        // Assistive technology hears the charge in the gauge's name.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void CGaugeCtrl::SetColorState(int state)
{
    if (state == m_colorState) {
        return;
    }
    m_colorState = state;
    update();
    // Assistive technology hears the colour's meaning as the gauge's description.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

QRect CGaugeCtrl::ClientRect() const
{
    return rect().adjusted(1, 1, -1, -1);
}

void CGaugeCtrl::PaintControl(QPainter& painter, bool /*printing*/) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect outer = rect();
    if (!outer.isEmpty()) {
        painter.fillRect(outer, BORDER_COLOR);
    }
    const QRect client = ClientRect();
    if (client.width() > 0 && client.height() > 0) {
        const int bar = GaugeBarHeight(m_position, m_lower, m_upper, client.height());
        // Above the bar the control's own background shows, so a shrinking bar leaves nothing.
        painter.fillRect(QRect(client.left(), client.top(), client.width(), client.height() - bar),
                         palette().color(QPalette::Button));
        painter.fillRect(QRect(client.left(), client.bottom() + 1 - bar, client.width(), bar),
                         ToQColor(GaugeBarColor(m_colorState)));
    }
    painter.restore();
}

void CGaugeCtrl::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    PaintControl(painter, false);
}

}  // namespace voltrace
