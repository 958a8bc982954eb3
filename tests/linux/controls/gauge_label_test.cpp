// SPDX-License-Identifier: MIT
#include "linux/controls/color_label.h"
#include "linux/controls/gauge_ctrl.h"
#include "tests/linux/controls/pixel_checks.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace voltrace {

namespace {

// A gauge of client size 11 x 147 inside its one-pixel border.
constexpr QSize GAUGE_SIZE(13, 149);
// The height of GAUGE_SIZE less one border row at the top and one at the bottom. The two constants
// must change together, as must the bar heights in the cases, which are worked out from 147.
constexpr int CLIENT_HEIGHT = 147;

// One gauge setting and the picture expected for it; the bar is given in whole pixel rows.
struct BarCase {
    int lower, upper, position, state;
    int bar;  // rows of the bar, standing on the bottom of the client area
    QRgb barColor;
};

TEST(Gauge, BarHeightAndColourFillTheClientWidthFromTheBottom)
{
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb grey = qRgb(128, 128, 128);
    // States 1, 2, 3 and 4 have colours of their own, and any other tested value is grey. The
    // range 40..40 has no span to divide by and must give no bar. The span from INT_MIN to INT_MAX
    // does not fit a 32-bit int, so the height needs wider arithmetic to come out as 147.
    const BarCase cases[] = {
        {0, 100, 50, 3, 73, blue},  // 73.5 truncated
        {0, 100, 0, 3, 0, blue},
        {0, 100, 100, 3, 147, blue},
        {0, 100, 250, 3, 147, blue},  // above the range: a full bar, never more
        {40, 40, 40, 3, 0, blue},     // an empty range
        {0, 100, 50, 1, 73, qRgb(255, 0, 0)},
        {0, 100, 50, 2, 73, qRgb(255, 255, 0)},
        {0, 100, 50, 4, 73, qRgb(0, 255, 0)},
        {0, 100, 50, 0, 73, grey},
        {0, 100, 50, 5, 73, grey},
        {0, 100, 50, -1, 73, grey},
        {INT_MIN, INT_MAX, INT_MAX, 4, 147, qRgb(0, 255, 0)},
    };
    for (const BarCase& c : cases) {
        CGaugeCtrl gauge;
        gauge.resize(GAUGE_SIZE);
        // The range goes first because SetPos holds the position inside the range in force at that
        // moment.
        gauge.SetRange32(c.lower, c.upper);
        gauge.SetPos(c.position);
        gauge.SetColorState(c.state);
        const QImage image = RenderControl(gauge, GAUGE_SIZE, false);
        const QRgb background = Rgb(gauge.palette().color(QPalette::Button));
        const QRgb border = qRgb(0, 0, 0);
        SCOPED_TRACE(testing::Message() << "position " << c.position << " in " << c.lower << ".." << c.upper
                                        << " state " << c.state);
        for (int y = 0; y < GAUGE_SIZE.height(); ++y) {
            for (int x = 0; x < GAUGE_SIZE.width(); ++x) {
                const bool onBorder =
                    x == 0 || y == 0 || x == GAUGE_SIZE.width() - 1 || y == GAUGE_SIZE.height() - 1;
                // For a bar of 73 rows this is y >= 75, so rows 75 to 147 are coloured and row 148
                // is the border. With 0 rows the limit is 148, and nothing but the border is left.
                const bool inBar = !onBorder && y >= 1 + CLIENT_HEIGHT - c.bar;
                const QRgb expected = onBorder ? border : (inBar ? c.barColor : background);
                // ASSERT ends the test at the first wrong pixel; a bar one row off would otherwise
                // report a whole row of failures.
                ASSERT_EQ(image.pixel(x, y), expected) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(Gauge, StartsBlueWithItsRangeAndPositionAsAProgressBar)
{
    CGaugeCtrl gauge;
    EXPECT_EQ(gauge.m_colorState, 3);
    gauge.SetRange32(0, 100);
    gauge.SetStep(1);
    gauge.SetPos(140);
    EXPECT_EQ(gauge.GetPos(), 100) << "the position stays inside the range";
    gauge.SetPos(-3);
    EXPECT_EQ(gauge.GetPos(), 0);
    gauge.SetPos(64);
    EXPECT_EQ(gauge.GetPos(), 64);
    // Narrowing the range also moves a position that is already set, here from 64 down to 50.
    gauge.SetRange32(0, 50);
    EXPECT_EQ(gauge.GetPos(), 50);
}

TEST(Gauge, PaintDoesNotDependOnTheEnabledState)
{
    CGaugeCtrl gauge;
    gauge.resize(GAUGE_SIZE);
    gauge.SetPos(30);
    gauge.SetColorState(2);
    const QImage enabled = RenderControl(gauge, GAUGE_SIZE, false);
    // A disabled widget is usually drawn greyed by its style, which would change what the gauge's
    // colours say.
    gauge.setEnabled(false);
    EXPECT_EQ(RenderControl(gauge, GAUGE_SIZE, false), enabled);
    // The widget's own paint is the same picture.
    EXPECT_EQ(gauge.grab().toImage().convertToFormat(QImage::Format_RGB32), enabled);
}

TEST(Gauge, SharpAtDevicePixelRatioTwo)
{
    CGaugeCtrl gauge;
    gauge.resize(GAUGE_SIZE);
    gauge.SetPos(37);
    const QImage single = RenderControl(gauge, GAUGE_SIZE, false, 1.0);
    const QImage twice = RenderControl(gauge, GAUGE_SIZE, false, 2.0);
    for (int y = 0; y < single.height(); ++y) {
        for (int x = 0; x < single.width(); ++x) {
            // d runs over the four device pixels of one logical pixel: d % 2 is the column and d /
            // 2 the row. All four must equal the single pixel, so no edge may be blended or fall
            // on half a logical pixel.
            for (int d = 0; d < 4; ++d) {
                ASSERT_EQ(twice.pixel(2 * x + d % 2, 2 * y + d / 2), single.pixel(x, y))
                    << "logical pixel " << x << "," << y;
            }
        }
    }
}

TEST(Gauge, SetColorStateRepaintsOnlyOnAChange)
{
    CGaugeCtrl gauge;
    gauge.resize(GAUGE_SIZE);
    gauge.show();
    // The first paint has to be over before the counter is installed, or it would be counted as a
    // repaint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    QApplication::processEvents();
    PaintCounter counter;
    gauge.installEventFilter(&counter);

    gauge.SetColorState(3);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "the same state again repaints nothing";

    gauge.SetColorState(4);
    // A repaint asked for with update() arrives only through the event loop, so the events are
    // processed before each count is read.
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(gauge.m_colorState, 4);

    gauge.SetColorState(4);
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    // The counter is declared after the gauge and is therefore destroyed first, so it is detached
    // while both exist.
    gauge.removeEventFilter(&counter);
}

TEST(ColorLabel, KeepsTheColoursOfItsConstruction)
{
    QPalette original = QApplication::palette();
    QPalette changed = original;
    changed.setColor(QPalette::Button, QColor(10, 200, 30));
    changed.setColor(QPalette::WindowText, QColor(200, 10, 30));
    // The palette is changed before the label is constructed, since the constructor is where the
    // label takes its colours. Both replacements are unusual, so a match cannot come from the
    // desktop's own palette.
    QApplication::setPalette(changed);
    CColorLabel label(QStringLiteral("On Battery"));
    QApplication::setPalette(original);  // a later change of the desktop's colours

    EXPECT_EQ(label.m_backColor, QColor(10, 200, 30));
    EXPECT_EQ(label.m_textColor, QColor(200, 10, 30));
    EXPECT_EQ(label.m_backBrush.color(), QColor(10, 200, 30));
    EXPECT_EQ(label.m_backBrush.style(), Qt::SolidPattern);

    label.resize(80, 16);
    const QImage image = RenderControl(label, QSize(80, 16), false);
    EXPECT_EQ(image.pixel(79, 0), qRgb(10, 200, 30));
    // Magenta is neither the back nor the text colour, so finding it would mean that the label
    // left a pixel unpainted.
    EXPECT_EQ(CountColor(image, image.rect(), qRgb(255, 0, 255)), 0) << "the whole label is painted";
    // The text is there, in the text colour (glyph edges may be blended).
    EXPECT_GT(CountColor(image, image.rect(), qRgb(200, 10, 30)), 5);
}

TEST(ColorLabel, EmptyLabelIsOnlyItsBackground)
{
    CColorLabel label;
    label.resize(20, 10);
    const QImage image = RenderControl(label, QSize(20, 10), false);
    // 20 * 10 = 200 is every pixel of the image, so nothing else may be drawn.
    EXPECT_EQ(CountColor(image, image.rect(), Rgb(label.m_backColor)), 200);
}

}  // namespace

}  // namespace voltrace
