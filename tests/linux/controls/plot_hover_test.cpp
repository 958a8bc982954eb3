// SPDX-License-Identifier: MIT
#include "linux/controls/plot_button.h"
#include "tests/linux/controls/pixel_checks.h"
#include "tests/support/profile_store_fixture.h"

#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace voltrace {

namespace {

const QRgb BACKGROUND = Rgb(PLOT_SCREEN_BACKGROUND);
const QRgb GREEN = qRgb(0, 255, 0);

void Move(QWidget& widget, QPoint position)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(position), widget.mapToGlobal(QPointF(position)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// A plot on a store with nothing to draw, so only the readout shows over the background.
class PlotHover : public ::testing::Test {
protected:
    void SetUp() override { ClearCurves(*store); }
    QImage Render(QSize size, bool printing = false, qreal ratio = 1.0)
    {
        plot.resize(size);
        return RenderControl(plot, size, printing, ratio);
    }
    QImage PointAt(QSize size, QPoint cross, qreal ratio = 1.0)
    {
        plot.resize(size);
        Move(plot, cross);
        EXPECT_TRUE(plot.RefreshHover());
        return Render(size, false, ratio);
    }
    TestProfileStore store;
    CPlotButton plot{*store};
};

// The same readout on a screen of each tested pixel ratio: the lines in logical pixels
// (see LogicalPixels), the labels' text at the screen's own resolution.
class PlotHoverAtRatio : public PlotHover, public ::testing::WithParamInterface<qreal> {
protected:
    QImage ScreenAt(QSize size, QPoint cross) { return PointAt(size, cross, ratio); }
    QImage LogicalAt(QSize size, QPoint cross) { return LogicalPixels(ScreenAt(size, cross)); }
    const qreal ratio = GetParam();
};

INSTANTIATE_TEST_SUITE_P(Ratios, PlotHoverAtRatio, ::testing::ValuesIn(TESTED_PIXEL_RATIOS),
                         [](const ::testing::TestParamInfo<qreal>& info) {
                             return "Ratio" + std::to_string(static_cast<int>(info.param));
                         });

// What a label box shows: the expected text drawn the way a label is, on the plot's
// background, with the font the labels use, at a screen's pixel ratio.
QImage ReferenceLabel(const char* text, int ratio)
{
    QImage image(40 * ratio, 40 * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(BACKGROUND);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, 40, 40), Qt::AlignCenter | Qt::TextSingleLine, QString::fromLatin1(text));
    return image;
}

// Checks a label box against the reference, in the image's device pixels: every pixel
// the same, except that the crosshair may show through where the reference has only
// background.
void ExpectLabel(const QImage& image, const PixelRect& box, const char* text)
{
    const int ratio = static_cast<int>(image.devicePixelRatio());
    const QImage reference = ReferenceLabel(text, ratio);
    const int side = 40 * ratio;
    ASSERT_GT(side * side - CountColor(reference, reference.rect(), BACKGROUND), 10) << "the text has pixels";
    const QRect inside = image.rect().adjusted(ratio, ratio, -ratio, -ratio);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QPoint at(box.left * ratio + x, box.top * ratio + y);
            if (!inside.contains(at)) {
                continue;  // outside the control or on its frame
            }
            const QRgb seen = image.pixel(at);
            if (seen == GREEN) {
                ASSERT_EQ(reference.pixel(x, y), BACKGROUND)
                    << text << ": crosshair over text at " << x << "," << y;
            } else {
                ASSERT_EQ(seen, reference.pixel(x, y))
                    << text << ": pixel " << x << "," << y << " of the box";
            }
        }
    }
}

// Pixels that belong to neither the background, the grid, the crosshair nor the frame.
int TextPixels(const QImage& image, const QRect& rect)
{
    const QRect inside = rect & image.rect().adjusted(1, 1, -1, -1);
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += p != BACKGROUND && p != GREEN && p != qRgb(160, 160, 160);
        }
    }
    return count;
}

QRect Box(const PixelRect& box)
{
    return QRect(box.left, box.top, box.Width(), box.Height());
}

// The crosshair fills whole logical pixels: every green device pixel lies in a logical
// pixel that is green all over.
void ExpectGreenInWholePixels(const QImage& screen)
{
    const int ratio = static_cast<int>(screen.devicePixelRatio());
    const QImage logical = LogicalPixels(screen);
    EXPECT_EQ(CountColor(screen, screen.rect(), GREEN),
              ratio * ratio * CountColor(logical, logical.rect(), GREEN));
}

TEST_P(PlotHoverAtRatio, CrosshairIsDottedThroughThePointer)
{
    // At x 92, on a half-hour line: the crosshair's gaps cover the grid's dots.
    const QImage screen = ScreenAt(QSize(244, 104), QPoint(92, 40));
    ExpectGreenInWholePixels(screen);
    const QImage image = LogicalPixels(screen);
    // The labels sit on the crosshair: the percent box spans x 102..141, the time box
    // x 72..111 and rows 32..71; the lines are checked outside them. The frame covers
    // the outermost pixels.
    EXPECT_EQ(ColumnPattern(image, 92, 1, 32, GREEN), DottedPattern(32).substr(1));
    EXPECT_EQ(ColumnPattern(image, 92, 72, 103, GREEN), DottedPattern(103).substr(72));
    EXPECT_EQ(CountColor(image, QRect(92, 1, 1, 31), qRgb(160, 160, 160)), 0) << "the gaps hide the grid";
    EXPECT_EQ(RowPattern(image, 40, 1, 72, GREEN), DottedPattern(72).substr(1));
    EXPECT_EQ(RowPattern(image, 40, 142, 243, GREEN), DottedPattern(243).substr(142));
    EXPECT_EQ(CountColor(image, QRect(1, 1, 242, 102), GREEN),
              CountColor(image, QRect(92, 1, 1, 102), GREEN) +
                  CountColor(image, QRect(1, 40, 242, 1), GREEN) - (image.pixel(92, 40) == GREEN))
        << "green only on the two lines";
}

TEST_P(PlotHoverAtRatio, TheCrosshairLiesUnderTheCurves)
{
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        store->SetState(0, j, SAMPLE_PROJECTED);
        store->SetValue(0, j, 18.0);  // row 84, where the vertical line has a dot
    }
    const QImage image = LogicalAt(QSize(244, 104), QPoint(100, 10));
    EXPECT_EQ(image.pixel(100, 84), qRgb(160, 160, 160));
    EXPECT_EQ(image.pixel(100, 85), GREEN);
}

struct LabelCase {
    QSize size;
    QPoint cross;
    const char* percent;  // nullptr: no percent label
    const char* time;     // nullptr: no time label
};

TEST_P(PlotHoverAtRatio, LabelsShowPercentAndQuarterHour)
{
    const LabelCase cases[] = {
        {{212, 100}, {50, 30}, "  70%  ", " 1:00 "},
        {{212, 147}, {50, 50}, "  66%  ", " 1:00 "},
        {{240, 100}, {7, 90}, "  10%  ", " 0:00 "},
        {{240, 100}, {8, 90}, "  10%  ", " 0:15 "},
        {{240, 100}, {120, 90}, "  10%  ", " 2:00 "},
        {{240, 100}, {234, 90}, "  10%  ", " 4:00 "},
        {{240, 100}, {4, 90}, "  10%  ", nullptr},  // within 5 pixels of the left edge
        {{240, 100}, {236, 90}, "  10%  ", nullptr},
        {{240, 100}, {60, 3}, nullptr, " 1:00 "},  // within 5 pixels of the top
        {{240, 100}, {60, 96}, nullptr, " 1:00 "},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.cross.x()
                                        << "," << c.cross.y());
        const QImage screen = ScreenAt(c.size, c.cross);
        ExpectGreenInWholePixels(screen);
        const QImage image = LogicalPixels(screen);
        const PixelRect client{0, 0, c.size.width(), c.size.height()};
        const PixelPoint cross{c.cross.x(), c.cross.y()};
        HoverLabel percent, time;
        ASSERT_EQ(PercentLabel(client, cross, percent), c.percent != nullptr);
        ASSERT_EQ(TimeLabel(client, cross, time), c.time != nullptr);
        if (c.percent) {
            EXPECT_STREQ(percent.text, c.percent);
            ExpectLabel(screen, percent.box, c.percent);
        }
        if (c.time) {
            EXPECT_STREQ(time.text, c.time);
            ExpectLabel(screen, time.box, c.time);
        }
        // Nothing but the crosshair outside the label boxes.
        int boxed = 0;
        if (c.percent) {
            boxed += TextPixels(image, Box(percent.box));
        }
        if (c.time) {
            boxed += TextPixels(image, Box(time.box));
        }
        EXPECT_EQ(TextPixels(image, image.rect()), boxed);
        EXPECT_GT(boxed, 0);
    }
}

TEST_P(PlotHoverAtRatio, ALabelIsCutOffAtItsBox)
{
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPointSize(24);
    QApplication::setFont(large);
    const QImage image = LogicalAt(QSize(240, 100), QPoint(60, 80));
    QApplication::setFont(original);
    HoverLabel percent, time;
    ASSERT_TRUE(PercentLabel({0, 0, 240, 100}, {60, 80}, percent));
    ASSERT_TRUE(TimeLabel({0, 0, 240, 100}, {60, 80}, time));
    EXPECT_GT(TextPixels(image, Box(percent.box)), 20);
    EXPECT_EQ(TextPixels(image, image.rect()), TextPixels(image, Box(percent.box)) +
                                                   TextPixels(image, Box(time.box)) -
                                                   TextPixels(image, Box(percent.box) & Box(time.box)));
}

TEST_P(PlotHoverAtRatio, NoOverlayWhereTheCrosshairCannotStand)
{
    const QSize size(240, 100);
    for (const QPoint at : {QPoint(0, 50), QPoint(240, 50), QPoint(-7, 50), QPoint(300, 50)}) {
        const QImage screen = ScreenAt(size, at);
        EXPECT_EQ(CountColor(screen, screen.rect(), GREEN), 0) << at.x();
        const QImage image = LogicalPixels(screen);
        EXPECT_EQ(TextPixels(image, image.rect()), 0) << at.x();
    }
    // Above the control: only the vertical line, and no percent label.
    const QImage aboveScreen = ScreenAt(size, QPoint(60, -10));
    ExpectGreenInWholePixels(aboveScreen);
    const QImage above = LogicalPixels(aboveScreen);
    // The time label's box covers rows 30..69 of the line.
    EXPECT_EQ(ColumnPattern(above, 60, 1, 30, GREEN), DottedPattern(30).substr(1));
    EXPECT_EQ(ColumnPattern(above, 60, 70, 99, GREEN), DottedPattern(99).substr(70));
    EXPECT_EQ(CountColor(above, QRect(1, 1, 238, 98), GREEN), CountColor(above, QRect(60, 1, 1, 98), GREEN));
    HoverLabel time;
    ASSERT_TRUE(TimeLabel({0, 0, 240, 100}, {60, -10}, time));
    EXPECT_EQ(TextPixels(above, above.rect()), TextPixels(above, Box(time.box)));
}

TEST_F(PlotHover, LeavingRemovesTheOverlayAndPrintsShowItAsItStands)
{
    const QSize size(240, 100);
    PointAt(size, QPoint(60, 40));
    EXPECT_GT(CountColor(Render(size, true), QRect(0, 0, 240, 100), GREEN), 0) << "a print shows the readout";

    Leave(plot);
    EXPECT_TRUE(plot.HoverPending());
    // Before the next refresh, a print already has none.
    EXPECT_EQ(CountColor(Render(size, true), QRect(0, 0, 240, 100), GREEN), 0);
    EXPECT_FALSE(plot.RefreshHover()) << "the pointer is outside";
    const QImage image = Render(size);
    EXPECT_EQ(CountColor(image, image.rect(), GREEN), 0);
    EXPECT_EQ(TextPixels(image, image.rect()), 0);
    EXPECT_FALSE(plot.HoverPending());
}

TEST_P(PlotHoverAtRatio, APaintBeforeTheRefreshUsesTheLastCrosshair)
{
    const QSize size(240, 100);
    ScreenAt(size, QPoint(60, 40));
    Move(plot, QPoint(90, 40));
    const QImage image = LogicalPixels(Render(size, false, ratio));
    EXPECT_EQ(image.pixel(60, 2), GREEN);
    EXPECT_NE(image.pixel(90, 2), GREEN);
}

// A plot on a platform that refuses leave notifications.
class RefusingPlot : public CPlotButton {
public:
    using CPlotButton::CPlotButton;
    int requests = 0;

protected:
    bool RequestLeaveNotification() override
    {
        ++requests;
        return false;
    }
};

TEST_F(PlotHover, ARefusedLeaveRequestShowsNoReadout)
{
    RefusingPlot refusing(*store);
    refusing.resize(240, 100);
    Move(refusing, QPoint(60, 40));
    EXPECT_FALSE(refusing.RefreshHover());
    const QImage image = RenderControl(refusing, QSize(240, 100), false);
    EXPECT_EQ(CountColor(image, image.rect(), GREEN), 0);
    Move(refusing, QPoint(61, 40));
    EXPECT_EQ(refusing.requests, 2) << "asked again on the next move";
    refusing.RefreshHover();
    Leave(refusing);  // never asked for, so it changes nothing
    EXPECT_FALSE(refusing.HoverPending());
}

TEST_F(PlotHover, SignalsAChangeOnlyWhenNoneIsPending)
{
    plot.resize(240, 100);
    QSignalSpy spy(&plot, &CPlotButton::hoverChanged);
    Move(plot, QPoint(10, 10));
    Move(plot, QPoint(11, 10));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(plot.HoverPending());
    EXPECT_TRUE(plot.RefreshHover());
    EXPECT_FALSE(plot.HoverPending());
    Move(plot, QPoint(11, 10));
    EXPECT_EQ(spy.count(), 1) << "a move that changes nothing";
    Move(plot, QPoint(12, 10));
    EXPECT_EQ(spy.count(), 2);
    plot.RefreshHover();
    Leave(plot);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(plot.HoverPending());
    EXPECT_FALSE(plot.RefreshHover());
    EXPECT_FALSE(plot.HoverPending()) << "the owner's refresh timer can stop now";
}

TEST_F(PlotHover, RefreshRepaintsOnlyAfterAChange)
{
    plot.resize(240, 100);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    QApplication::processEvents();
    PaintCounter counter;
    plot.installEventFilter(&counter);

    EXPECT_FALSE(plot.RefreshHover());
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    Move(plot, QPoint(30, 30));
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "a move alone never paints";
    EXPECT_TRUE(plot.RefreshHover());
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_FALSE(plot.RefreshHover()) << "a resting pointer";
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    plot.removeEventFilter(&counter);

    // The widget's own paint is PaintControl on screen.
    EXPECT_EQ(plot.grab().toImage().convertToFormat(QImage::Format_RGB32),
              RenderControl(plot, QSize(240, 100), false));
}

}  // namespace

}  // namespace voltrace
