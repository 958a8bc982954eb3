// SPDX-License-Identifier: MIT
#include "linux/controls/plot_button.h"

#include "linux/controls/painting.h"
#include "core/safe_convert.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

namespace voltrace {

namespace {

// The screen's pixels per logical pixel where the painter only scales (a high-density
// screen), else 1. Printing keeps its own geometry.
qreal ScreenScale(const QPainter& painter, bool printing)
{
    const QTransform& device = painter.deviceTransform();
    if (printing || device.type() != QTransform::TxScale || device.m11() != device.m22() ||
        device.m11() <= 1.0) {
        return 1.0;
    }
    return device.m11();
}

PixelRect Scaled(const PixelRect& rect, qreal scale)
{
    auto at = [scale](std::int32_t v) { return TruncateToInt(std::round(v * scale)); };
    return {at(rect.left), at(rect.top), at(rect.right), at(rect.bottom)};
}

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

CPlotButton::CPlotButton(const CProfileStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setFocusPolicy(Qt::StrongFocus);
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
    if (!m_hover.TakeOverChange()) {
        return false;
    }
    update();
    return m_hover.PointerInside();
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
    const bool wasPending = m_hover.ChangePending();
    const bool changed = m_hover.OnMouseMove(pointer, [this] { return RequestLeaveNotification(); });
    if (changed) {
        // The pointer takes the readout over; the refresh that takes up the move repaints.
        EndReadoutCursor(false);
    }
    if (!wasPending && m_hover.ChangePending()) {
        emit hoverChanged();
    }
    QWidget::mouseMoveEvent(event);
}

void CPlotButton::leaveEvent(QEvent* /*event*/)
{
    // Qt reports every leave; only one that was asked for counts.
    if (!m_hover.LeavePending()) {
        return;
    }
    const bool wasPending = m_hover.ChangePending();
    m_hover.OnMouseLeave();
    if (!wasPending) {
        emit hoverChanged();
    }
}

void CPlotButton::ProfilesChanged()
{
    if (m_cursorShown) {
        // The cursor's crosshair rides on its curve and crosses the whole plot.
        m_shownTraceValid = false;
        update();
        return;
    }
    if (!m_shownTraceValid) {
        update();  // the whole paint records its trace
        return;
    }
    LayOutCurves(m_store, PlotArea(ClientRect()), m_layout);  // the coming paint uses it again
    TraceCurves(m_layout, m_changedTrace);
    const int count = ChangedRects(m_shownTrace, m_changedTrace, m_changedRects);
    if (count > 0) {
        // A curve may be drawn past the area, and the frame over it: the control's own
        // edges bound what is repainted.
        const PixelRect control{0, 0, width(), height()};
        QRegion region;
        for (int i = 0; i < count; ++i) {
            const PixelRect& changed = m_changedRects[i];
            const PixelRect clipped{std::max(changed.left, control.left), std::max(changed.top, control.top),
                                    std::min(changed.right, control.right),
                                    std::min(changed.bottom, control.bottom)};
            if (clipped.Width() > 0 && clipped.Height() > 0) {
                region += ToQRect(clipped);
            }
        }
        update(region);
    }
    m_shownTrace = m_changedTrace;
}

void CPlotButton::resizeEvent(QResizeEvent* event)
{
    m_shownTraceValid = false;  // Qt paints a resized control whole
    QWidget::resizeEvent(event);
}

void CPlotButton::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect needed = event->rect();
    const bool whole = needed.contains(rect());
    PaintPicture(painter, false, needed, whole ? &m_shownTrace : nullptr);
    m_shownTraceValid = m_shownTraceValid || whole;
    if (FocusFrameShown()) {
        // Between the frame and the plot area, where only the background lies.
        DrawFocusFrame(painter, FocusFrameRing(), ToQColor(PLOT_FRAME_DARK));
    }
}

bool CPlotButton::FocusFrameShown() const
{
    return m_keyboardFocus && hasFocus();
}

PixelRect CPlotButton::FocusFrameRing() const
{
    return ClientRect().Shrunk(1);
}

QRegion CPlotButton::FocusFrameRegion() const
{
    // A menu takes the focus and gives it back: repainted whole, the plot would go to the
    // screen twice, and Qt's X11 backing store would keep a copy buffer of its size.
    const PixelRect ring = FocusFrameRing();
    return QRegion(ToQRect(ring)) - QRegion(ToQRect(ring.Shrunk(1)));
}

void CPlotButton::focusInEvent(QFocusEvent* event)
{
    const bool wasKeyboardFocus = m_keyboardFocus;
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // A dialog that is shown tells its focus widget "Tab" although no key was
        // pressed; only a widget that really holds the focus got it from the keyboard.
        m_keyboardFocus = hasFocus();
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason: break;  // the focus comes back as it was before the window or a menu took it
    default: m_keyboardFocus = false; break;
    }
    // Not QWidget's handler: all it does is repaint the whole control, where the frame is
    // all that a focus changes.
    if (wasKeyboardFocus || m_keyboardFocus) {
        update(FocusFrameRegion());  // the frame may come or go; a focus without it repaints nothing
    }
}

void CPlotButton::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (m_keyboardFocus) {
        update(FocusFrameRegion());  // the frame goes with the focus
    }
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        m_keyboardFocus = false;
        EndReadoutCursor(true);
    }
    // Not QWidget's handler either: besides the whole repaint it only hides an input
    // method, which the plot never asks for.
}

void CPlotButton::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool large = modifiers == Qt::ShiftModifier;
    std::optional<CursorMove> move;
    if (modifiers == Qt::NoModifier || large) {
        switch (event->key()) {
        case Qt::Key_Left: move = large ? CursorMove::LargeBack : CursorMove::Back; break;
        case Qt::Key_Right: move = large ? CursorMove::LargeForward : CursorMove::Forward; break;
        case Qt::Key_Home: move = CursorMove::First; break;
        case Qt::Key_End: move = CursorMove::Last; break;
        default: break;
        }
    }
    if (!move) {
        // The other arrows go on to the previous or next control, as from the window's
        // check box.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: focusNextPrevChild(false); return;
        case Qt::Key_Down:
        case Qt::Key_Right: focusNextPrevChild(true); return;
        default: break;
        }
        // Escape and the rest keep the window's meaning.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    LayOutCurves(m_store, PlotArea(ClientRect()), m_layout);
    const ReadoutCursor from = m_cursorShown ? SettleCursor(m_cursor, m_layout) : m_cursor;
    m_cursor = MoveCursor(from, *move, m_layout);
    m_cursorShown = true;
    update();
    // A screen reader reads the readout as the plot's name.
    QAccessibleEvent announce(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
}

void CPlotButton::EndReadoutCursor(bool repaint)
{
    if (!m_cursorShown) {
        return;
    }
    m_cursorShown = false;
    if (repaint) {
        update();
    }
    QAccessibleEvent announce(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&announce);
}

QString CPlotButton::ReadoutCursorText() const
{
    LayOutCurves(m_store, PlotArea(ClientRect()), m_layout);
    return QString::fromStdString(CursorText(SettleCursor(m_cursor, m_layout), m_layout));
}

bool CPlotButton::ReadoutPoint(PixelPoint& cross) const
{
    const PixelRect client = ClientRect();
    if (m_cursorShown) {
        LayOutCurves(m_store, PlotArea(client), m_layout);
        if (m_layout.n <= 0) {
            return false;
        }
        cross = CursorPoint(SettleCursor(m_cursor, m_layout), m_layout, client);
        return client.left < cross.x && cross.x < client.right;
    }
    if (!m_hover.CrosshairShown(client)) {
        return false;
    }
    cross = m_hover.CrossPos();
    return true;
}

// A line of dots is some fifty small fills, and the plot is painted again every minute, so
// the screen gets copies of one line drawn once. A copy covers the same device pixels as
// the dots only where the painter maps logical pixels onto whole device pixels: a whole
// scale and a whole offset, nothing else; elsewhere the dots are drawn one by one.
bool CPlotButton::CopyGridLines(QPainter& painter, const std::int32_t* xs, int lines, std::int32_t top,
                                std::int32_t bottom, const QColor& color, const QColor& gap) const
{
    const QTransform& device = painter.deviceTransform();
    const qreal scale = device.m11();
    const bool whole = device.type() <= QTransform::TxScale && scale == device.m22() && scale >= 1.0 &&
                       scale == std::floor(scale) && device.dx() == std::floor(device.dx()) &&
                       device.dy() == std::floor(device.dy());
    const int length = bottom - top;
    if (!whole || length <= 0 || painter.paintEngine()->type() != QPaintEngine::Raster) {
        return false;
    }
    const int ratio = static_cast<int>(scale);
    if (m_gridLine.isNull() || m_gridLine.height() != length * ratio ||
        m_gridLine.devicePixelRatio() != ratio) {
        QPixmap line(ratio, length * ratio);
        line.setDevicePixelRatio(ratio);
        QPainter linePainter(&line);
        DrawDottedVLine(linePainter, 0, 0, length, color, gap);
        linePainter.end();
        m_gridLine = line;
    }
    for (int i = 0; i < lines; ++i) {
        painter.drawPixmap(QPoint(xs[i], top), m_gridLine);
    }
    return true;
}

void CPlotButton::PaintControl(QPainter& painter, bool printing) const
{
    PaintPicture(painter, printing, rect(), nullptr);
}

void CPlotButton::PaintPicture(QPainter& painter, bool printing, const QRect& needed, CurveTrace* trace) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor background = printing ? palette().color(QPalette::Base) : ToQColor(PLOT_SCREEN_BACKGROUND);
    const PixelRect client = ClientRect();
    FillPixels(painter, client.Shrunk(1), background);

    const PixelRect area = PlotArea(client);
    LayOutCurves(m_store, area, m_layout);
    const CurveLayout& layout = m_layout;
    const int n = layout.n;
    if (n > 0) {
        std::int32_t gridXs[PLOT_GRID_LINE_COUNT];
        const int lines = GridLineXs(area, n, gridXs);
        const QColor grid = ToQColor(PLOT_GRID_COLOR);
        if (printing ||
            !CopyGridLines(painter, gridXs, lines, area.top + 1, area.bottom - 1, grid, background)) {
            for (int i = 0; i < lines; ++i) {
                DrawDottedVLine(painter, gridXs[i], area.top + 1, area.bottom - 1, grid, background);
            }
        }
    }

    DrawHover(painter, false, background);  // the crosshair lies under the curves

    if (n > 0) {
        // On a scaled screen the vertices are placed again on the screen's own pixels and the
        // curves stroked with antialiasing, so that sloped stretches climb smoothly instead of
        // in steps of the scale.
        // Which samples are drawn, and in which runs, stays the logical geometry's choice.
        const qreal scale = ScreenScale(painter, printing);
        if (scale != 1.0) {
            PlaceCurvePoints(layout.smoothed, Scaled(area, scale), n, m_devicePoints);
            // Stroked smooth, at the screen's own resolution.
            painter.setRenderHint(QPainter::Antialiasing, true);
        }
        const int penWidth = printing ? PLOT_PRINT_PEN_WIDTH : PLOT_SCREEN_PEN_WIDTH;
        // The columns to stroke, in the pixels the vertices are placed on.
        const bool allColumns = needed.left() <= client.left && needed.right() + 1 >= client.right;
        const auto columnLeft = TruncateToInt(std::floor(needed.left() * scale));
        const auto columnRight = TruncateToInt(std::ceil((needed.right() + 1) * scale));
        for (int curve = 0; curve < CURVE_COUNT; ++curve) {
            const PixelPoint* vertices = scale != 1.0 ? m_devicePoints[curve] : layout.points[curve];
            for (int r = 0; r < layout.runCount[curve]; ++r) {
                const PlotRun& run = layout.runs[curve][r];
                RgbColor color;
                RunColor(curve, run.state, color);
                int first = run.first;
                int count = run.count;
                if (!allColumns) {
                    RunStretch(vertices, run, columnLeft, columnRight, first, count);
                }
                if (scale != 1.0) {
                    // The stroke, one logical pixel wide, covers the device pixels from the
                    // vertex on: its middle lies half a logical pixel further.
                    for (int i = 0; i < count; ++i) {
                        const PixelPoint& point = vertices[first + i];
                        m_deviceRunPoints[i] = QPointF(point.x / scale + 0.5, point.y / scale + 0.5);
                    }
                    DrawPolylineOpenEnd(painter, m_deviceRunPoints, count, ToQColor(color), penWidth);
                    continue;
                }
                for (int i = 0; i < count; ++i) {
                    m_runPoints[i] = QPoint(vertices[first + i].x, vertices[first + i].y);
                }
                DrawPolylineOpenEnd(painter, m_runPoints, count, ToQColor(color), penWidth);
            }
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (trace != nullptr) {
        TraceCurves(layout, *trace);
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
    PixelPoint cross;
    if (!ReadoutPoint(cross)) {
        return;
    }
    if (!labels) {
        const QColor green = ToQColor(CROSSHAIR_COLOR);
        DrawDottedVLine(painter, cross.x, client.top, client.bottom, green, background);
        if (cross.y >= client.top && cross.y < client.bottom) {
            DrawDottedHLine(painter, cross.y, client.left, client.right, green, background);
        }
        return;
    }
    painter.save();
    painter.setFont(QApplication::font());
    painter.setPen(palette().color(QPalette::WindowText));
    HoverLabel label;
    if (PercentLabel(client, cross, label)) {
        DrawLabel(painter, label, background);
    }
    if (TimeLabel(client, cross, label)) {
        DrawLabel(painter, label, background);
    }
    painter.restore();
}

}  // namespace voltrace
