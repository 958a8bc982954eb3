// SPDX-License-Identifier: MIT
#pragma once

#include "core/curve_layout.h"
#include "core/hover_readout.h"
#include "core/plot_changes.h"
#include "core/profile_store.h"
#include "core/readout_cursor.h"
#include "linux/controls/printable_control.h"

#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QWidget>

namespace voltrace {

// The profile plot: both battery profiles over four hours with the half-hour grid,
// and, while the pointer is over it, a crosshair with the percentage and time under
// the pointer. It reads the store it was given and never changes it.
//
// Pointer moves and the leave only record, in the plot's hover state; the picture
// follows when the owner calls RefreshHover, every 100 ms while HoverPending() is true.
//
// The plot takes the focus by Tab and by a click, and has no button behaviour: no press,
// no click. With the focus on the plot, Left and Right (with Shift: ten minutes) and Home
// and End move a readout cursor along the curves, shown with the same crosshair and
// labels as the pointer's readout; a pointer move over the plot, or the focus leaving it,
// ends it. Up and Down, and the arrows with other modifiers, move the focus on as they
// do from the window's other controls.
//
// Every plot keeps its own working buffers, so plots of different stores paint side by
// side without touching each other.
class CPlotButton : public QWidget, public IPrintableControl {
    Q_OBJECT
public:
    explicit CPlotButton(const CProfileStore& store, QWidget* parent = nullptr);

    // Takes a pending pointer change over and repaints. Returns whether the pointer is
    // over the plot after that, or false when nothing had changed (and nothing is repainted).
    bool RefreshHover();
    // Whether a pointer change waits for RefreshHover.
    bool HoverPending() const { return m_hover.ChangePending(); }

    // Repaints what a change of the store's curves changed: only the columns in which
    // the curves' pixels may differ from those of the picture last asked for.
    void ProfilesChanged();

    // The whole picture: background, grid, crosshair, curves, labels and frame, in
    // the widget's coordinates. printing selects the window colour as background and
    // two-unit curve pens.
    void PaintControl(QPainter& painter, bool printing) const override;

    // The client rectangle (origin 0, 0) in the arithmetic's terms.
    PixelRect ClientRect() const;

    // Whether the focus frame shows: while the plot has the focus and it came by the
    // keyboard (Tab or Backtab). The focus the window gives at start-up, a click and
    // printing never show it, so the picture stays as it is drawn without a focus.
    bool FocusFrameShown() const;

    // Whether the keyboard's readout cursor is shown, and what it reads in words.
    bool ReadoutCursorShown() const { return m_cursorShown; }
    QString ReadoutCursorText() const;

signals:
    // A move or the leave recorded a change while none was pending: HoverPending() has
    // just become true. Start the refresh timer if it is not already running.
    void hoverChanged();

protected:
    // Asks for a leave notification once the pointer is in. Qt sends a leave event
    // to a tracking widget anyway; the seam stands for a platform that may refuse.
    virtual bool RequestLeaveNotification();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // PaintControl for the columns of `needed` only: the curves are stroked where they
    // reach into those columns, every pixel there as the whole picture has it. A paint
    // that covers the whole plot records what it drew in `trace`, when one is given.
    void PaintPicture(QPainter& painter, bool printing, const QRect& needed, CurveTrace* trace) const;
    void DrawHover(QPainter& painter, bool labels, const QColor& background) const;
    // Where the readout's crosshair stands, the keyboard cursor's or the pointer's; false
    // when none is drawn.
    bool ReadoutPoint(PixelPoint& cross) const;
    // The keyboard cursor goes, repainted at once or left to a coming refresh; assistive
    // technology hears the plot's name again.
    void EndReadoutCursor(bool repaint);
    // The rectangle whose outermost pixels the focus frame dots, and those pixels: the
    // only ones a change of focus repaints.
    PixelRect FocusFrameRing() const;
    QRegion FocusFrameRegion() const;

    // Draws the grid's dotted lines as copies of one line drawn once, where a copy lands
    // on exactly the pixels the dots would; false where it would not (see the definition).
    bool CopyGridLines(QPainter& painter, const std::int32_t* xs, int lines, std::int32_t top,
                       std::int32_t bottom, const QColor& color, const QColor& gap) const;

    const CProfileStore& m_store;
    CHoverState m_hover;           // the pointer between its events and the refresh
    bool m_keyboardFocus = false;  // the focus came by Tab or Backtab
    ReadoutCursor m_cursor;        // the keyboard's readout cursor, kept while it is hidden
    bool m_cursorShown = false;
    mutable QPixmap m_gridLine;  // one grid line as the screen shows it, made at the first paint
    // The curves of the picture last painted whole or asked for by ProfilesChanged, so
    // that a change repaints only the columns it touches. Kept for the control's size.
    CurveTrace m_shownTrace;
    bool m_shownTraceValid = false;

    // Working buffers, refilled by every paint and change, so that a paint allocates
    // nothing of its own but its pens. The layout is kept while the curves stay: a
    // repaint of unchanged curves (the pointer over the plot, a second paint of the same
    // minute) uses it again.
    mutable CurveLayout m_layout;
    CurveTrace m_changedTrace;
    PixelRect m_changedRects[MAX_CHANGED_RECTS];
    mutable QPoint m_runPoints[SAMPLES_PER_CURVE];
    // The vertices at the resolution of a scaled screen, and as they are stroked.
    mutable PixelPoint m_devicePoints[CURVE_COUNT][SAMPLES_PER_CURVE];
    mutable QPointF m_deviceRunPoints[SAMPLES_PER_CURVE];
};

}  // namespace voltrace
