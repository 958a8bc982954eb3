// SPDX-License-Identifier: MIT
#include "linux/controls/plot_button.h"

#include "linux/controls/painting.h"
#include "core/safe_convert.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace voltrace {

namespace {

// Working buffers of the paint, refilled by every paint: the paint allocates nothing
// of its own but its pens. Only the window's one thread paints.
double s_plotValues[CURVE_COUNT][SAMPLES_PER_CURVE];
PixelPoint s_plotPoints[CURVE_COUNT][SAMPLES_PER_CURVE];
PlotRun s_plotRuns[SAMPLES_PER_CURVE];
QPoint s_runPoints[SAMPLES_PER_CURVE];

QRect ToQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// One label: the text centred in its box and cut off at it, on an opaque background
// of the text's own extent, as text is drawn over the plot's background colour.
void DrawLabel(QPainter& painter, const HoverLabel& label, const QColor& background)
{
    const QString text = QString::fromLatin1(label.text);
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect box = ToQRect(label.box);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    const QRect extent((box.left() + box.right() + 1 - width) / 2,
                       (box.top() + box.bottom() + 1 - height) / 2, width, height);
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.fillRect(extent & box, background);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace

CPlotButton::CPlotButton(const CProfileStore& store, QWidget* parent)
    : QAbstractButton(parent), m_store(store)
{
    setMouseTracking(true);
    // Every paint covers the whole control, so nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

PixelRect CPlotButton::ClientRect() const
{
    return {0, 0, width(), height()};
}

bool CPlotButton::RefreshHover()
{
    if (!TakeOverChange()) {
        return false;
    }
    update();
    return m_hoverInside;
}

bool CPlotButton::RequestLeaveNotification()
{
    return true;
}

void CPlotButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    const PixelPoint pointer{TruncateToInt(std::floor(position.x())),
                             TruncateToInt(std::floor(position.y()))};
    const bool wasPending = m_hoverMoved;
    OnMouseMove(pointer, [this] { return RequestLeaveNotification(); });
    if (!wasPending && m_hoverMoved) {
        emit hoverChanged();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CPlotButton::leaveEvent(QEvent* /*event*/)
{
    // Qt reports every leave; only one that was asked for counts.
    if (!m_leaveTracking) {
        return;
    }
    const bool wasPending = m_hoverMoved;
    OnMouseLeave();
    if (!wasPending) {
        emit hoverChanged();
    }
}

void CPlotButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    PaintControl(painter, false);
}

void CPlotButton::PaintControl(QPainter& painter, bool printing) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor background = printing ? palette().color(QPalette::Base) : ToQColor(PLOT_SCREEN_BACKGROUND);
    const PixelRect client = ClientRect();
    FillPixels(painter, client.Shrunk(1), background);

    const PixelRect area = PlotArea(client);
    const int n = ShownSampleCount(area);
    if (n > 0) {
        std::int32_t gridXs[PLOT_GRID_LINE_COUNT];
        const int lines = GridLineXs(area, n, gridXs);
        for (int i = 0; i < lines; ++i) {
            DrawDottedVLine(painter, gridXs[i], area.top + 1, area.bottom - 1, ToQColor(PLOT_GRID_COLOR),
                            background);
        }
    }

    DrawHover(painter, false, background);  // the crosshair lies under the curves

    if (n > 0) {
        SmoothCurves(m_store.m_value, m_store.m_state, n, s_plotValues);
        PlaceCurvePoints(s_plotValues, area, n, s_plotPoints);
        const int penWidth = printing ? PLOT_PRINT_PEN_WIDTH : PLOT_SCREEN_PEN_WIDTH;
        for (int curve = 0; curve < CURVE_COUNT; ++curve) {
            const int runs =
                SplitRuns(curve, m_store.m_state[curve], s_plotPoints[curve], area, n, s_plotRuns);
            for (int r = 0; r < runs; ++r) {
                const PlotRun& run = s_plotRuns[r];
                for (int i = 0; i < run.count; ++i) {
                    const PixelPoint& point = s_plotPoints[curve][run.first + i];
                    s_runPoints[i] = QPoint(point.x, point.y);
                }
                RgbColor color;
                RunColor(curve, run.state, color);
                DrawPolylineOpenEnd(painter, s_runPoints, run.count, ToQColor(color), penWidth);
            }
        }
    }

    DrawHover(painter, true, background);  // the labels lie over the curves

    // A sunken frame on the outermost pixels: dark top and left, light right and bottom.
    const QColor dark = ToQColor(PLOT_FRAME_DARK);
    const QColor light = ToQColor(PLOT_FRAME_LIGHT);
    FillPixels(painter, {client.left, client.top, client.right - 1, client.top + 1}, dark);
    FillPixels(painter, {client.left, client.top, client.left + 1, client.bottom - 1}, dark);
    FillPixels(painter, {client.right - 1, client.top, client.right, client.bottom}, light);
    FillPixels(painter, {client.left, client.bottom - 1, client.right, client.bottom}, light);
    painter.restore();
}

void CPlotButton::DrawHover(QPainter& painter, bool labels, const QColor& background) const
{
    const PixelRect client = ClientRect();
    if (!CrosshairShown(client)) {
        return;
    }
    if (!labels) {
        const QColor green = ToQColor(CROSSHAIR_COLOR);
        DrawDottedVLine(painter, m_crossPos.x, client.top, client.bottom, green, background);
        if (m_crossPos.y >= client.top && m_crossPos.y < client.bottom) {
            DrawDottedHLine(painter, m_crossPos.y, client.left, client.right, green, background);
        }
        return;
    }
    painter.save();
    painter.setFont(QApplication::font());
    painter.setPen(palette().color(QPalette::WindowText));
    HoverLabel label;
    if (PercentLabel(client, m_crossPos, label)) {
        DrawLabel(painter, label, background);
    }
    if (TimeLabel(client, m_crossPos, label)) {
        DrawLabel(painter, label, background);
    }
    painter.restore();
}

}  // namespace voltrace
