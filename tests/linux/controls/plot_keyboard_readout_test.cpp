// SPDX-License-Identifier: MIT
// The plot's readout moved by the keyboard, offscreen: it must show exactly what the
// pointer's readout shows at the same place.
#include "core/readout_cursor.h"
#include "linux/controls/accessibility.h"
#include "linux/controls/plot_button.h"
#include "tests/linux/controls/pixel_checks.h"
#include "tests/support/profile_store_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace voltrace {

namespace {

// A plot whose area is 240 x 100: sample j lies at x = 2 + j.
constexpr QSize PLOT_SIZE(244, 104);
const QRgb GREEN = qRgb(0, 255, 0);

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Sends one key press to the widget; returns whether the widget took it.
bool Press(QWidget& widget, Key key)
{
    QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers);
    event.ignore();
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

void Move(QWidget& widget, QPoint position)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(position), widget.mapToGlobal(QPointF(position)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// On the default profiles: the charge curve is drawn through sample 198, the discharge
// curve through 124.
class PlotKeyboardReadout : public ::testing::Test {
protected:
    void SetUp() override { plot.resize(PLOT_SIZE); }

    // Where the cursor stands after the keys, in the arithmetic's terms.
    PixelPoint ExpectedPoint(const ReadoutCursor& cursor)
    {
        const PixelRect client{0, 0, PLOT_SIZE.width(), PLOT_SIZE.height()};
        CurveLayout layout;
        LayOutCurves(*store, PlotArea(client), layout);
        return CursorPoint(cursor, layout, client);
    }

    // The picture of the pointer's readout at a point, on another plot of the same store.
    QImage PointerPicture(PixelPoint at, qreal ratio = 1.0)
    {
        CPlotButton pointerPlot(*store);
        pointerPlot.resize(PLOT_SIZE);
        Move(pointerPlot, QPoint(at.x, at.y));
        EXPECT_TRUE(pointerPlot.RefreshHover());
        return RenderControl(pointerPlot, PLOT_SIZE, false, ratio);
    }

    TestProfileStore store;
    CPlotButton plot{*store};
};

TEST_F(PlotKeyboardReadout, KeysMoveAReadoutThatLooksAsThePointersAtTheCursor)
{
    const Key right{Qt::Key_Right};
    const Key left{Qt::Key_Left};
    const Key farRight{Qt::Key_Right, Qt::ShiftModifier};
    const Key farLeft{Qt::Key_Left, Qt::ShiftModifier};
    const struct {
        std::vector<Key> keys;
        ReadoutCursor expected;
    } cases[] = {
        {{right}, {1, CURVE_CHARGE}},
        {{right, right, right}, {3, CURVE_CHARGE}},
        {{farRight}, {10, CURVE_CHARGE}},
        {{farRight, farRight, left}, {19, CURVE_CHARGE}},
        {{farRight, farRight, farRight, farLeft, right}, {21, CURVE_CHARGE}},
        {{{Qt::Key_End}}, {239, CURVE_CHARGE}},  // past both curves: no percent
        {{{Qt::Key_End}, {Qt::Key_Home}}, {0, CURVE_CHARGE}},
        {{{Qt::Key_Home}, left, farLeft}, {0, CURVE_CHARGE}},
        {{{Qt::Key_End}, farLeft, farLeft, farLeft, farLeft}, {199, CURVE_CHARGE}},
        {{{Qt::Key_End}, farLeft, farLeft, farLeft, farLeft, left}, {198, CURVE_CHARGE}},
    };
    for (const qreal ratio : TESTED_PIXEL_RATIOS) {
        SCOPED_TRACE(testing::Message() << "pixel ratio " << ratio);
        for (const auto& c : cases) {
            CPlotButton fresh(*store);
            fresh.resize(PLOT_SIZE);
            const QImage before = RenderControl(fresh, PLOT_SIZE, false, ratio);
            for (const Key& key : c.keys) {
                ASSERT_TRUE(Press(fresh, key)) << "the plot takes its keys";
            }
            ASSERT_TRUE(fresh.ReadoutCursorShown());
            const PixelPoint point = ExpectedPoint(c.expected);
            ASSERT_EQ(point.x, 2 + c.expected.minute);
            const QImage shown = RenderControl(fresh, PLOT_SIZE, false, ratio);
            EXPECT_NE(shown, before) << "minute " << c.expected.minute << ": the readout shows";
            EXPECT_EQ(shown, PointerPicture(point, ratio)) << "minute " << c.expected.minute;
            // The crosshair's dotted column stands on the cursor's sample.
            EXPECT_GT(CountColor(LogicalPixels(shown), QRect(point.x, 1, 1, 30), GREEN), 10)
                << "minute " << c.expected.minute;
        }
    }
}

TEST_F(PlotKeyboardReadout, TheCursorFollowsTheCurveThatIsDrawnAtItsMinute)
{
    // 125 minutes on: the discharge curve has ended, the crosshair's row is the charge
    // curve's. Its horizontal line crosses the plot there.
    for (int i = 0; i < 12; ++i) {
        Press(plot, {Qt::Key_Right, Qt::ShiftModifier});
    }
    for (int i = 0; i < 5; ++i) {
        Press(plot, {Qt::Key_Right});
    }
    const PixelPoint point = ExpectedPoint({125, CURVE_CHARGE});
    ASSERT_EQ(point, (PixelPoint{127, 102 - 63}));  // 62.5 placed at 63 %
    for (const qreal ratio : TESTED_PIXEL_RATIOS) {
        const QImage shown = RenderControl(plot, PLOT_SIZE, false, ratio);
        EXPECT_GT(CountColor(LogicalPixels(shown), QRect(1, point.y, 60, 1), GREEN), 20) << "ratio " << ratio;
        EXPECT_EQ(shown, PointerPicture(point, ratio)) << "ratio " << ratio;
    }
}

TEST_F(PlotKeyboardReadout, ThePointerTakesTheReadoutOverAndLosingTheFocusEndsIt)
{
    const QImage plain = RenderControl(plot, PLOT_SIZE, false);
    Press(plot, {Qt::Key_Right});
    ASSERT_TRUE(plot.ReadoutCursorShown());

    // A pointer move over the plot: from the next refresh on, the pointer's readout.
    Move(plot, QPoint(150, 40));
    EXPECT_FALSE(plot.ReadoutCursorShown());
    ASSERT_TRUE(plot.RefreshHover());
    EXPECT_EQ(RenderControl(plot, PLOT_SIZE, false), PointerPicture({150, 40}));

    // Keys take it back; the pointer resting where it was changes nothing.
    Press(plot, {Qt::Key_Home});
    Move(plot, QPoint(150, 40));
    EXPECT_TRUE(plot.ReadoutCursorShown());
    EXPECT_EQ(RenderControl(plot, PLOT_SIZE, false), PointerPicture(ExpectedPoint({0, CURVE_CHARGE})));

    // The focus going elsewhere ends the keyboard's readout; the pointer's is left.
    QDialog window;
    plot.setParent(&window);
    QCheckBox other(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    plot.setFocus(Qt::TabFocusReason);
    Press(plot, {Qt::Key_End});
    ASSERT_TRUE(plot.ReadoutCursorShown());
    other.setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(plot.ReadoutCursorShown());
    CPlotButton untouched(*store);
    untouched.resize(PLOT_SIZE);
    Move(untouched, QPoint(150, 40));
    untouched.RefreshHover();
    EXPECT_EQ(RenderControl(plot, PLOT_SIZE, false), RenderControl(untouched, PLOT_SIZE, false));
    EXPECT_NE(RenderControl(plot, PLOT_SIZE, false), plain);
    plot.setParent(nullptr);
}

TEST_F(PlotKeyboardReadout, ArrowsStayOnThePlotAndEscapeStillEndsTheWindow)
{
    QDialog window;
    plot.setParent(&window);
    plot.setFocusPolicy(Qt::StrongFocus);
    QCheckBox next(&window);
    next.setFocusPolicy(Qt::StrongFocus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    plot.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(plot.hasFocus());

    for (const int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_End, Qt::Key_Home}) {
        QTest::keyClick(&plot, static_cast<Qt::Key>(key));
        EXPECT_TRUE(plot.hasFocus()) << "key " << key << " moved the focus away";
    }
    // Keys of other meanings are not the readout's: Ctrl with an arrow, Escape.
    EXPECT_FALSE(Press(plot, {Qt::Key_Right, Qt::ControlModifier}));
    QSignalSpy rejected(&window, &QDialog::rejected);
    QTest::keyClick(&plot, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_FALSE(window.isVisible());
    plot.setParent(nullptr);
}

TEST_F(PlotKeyboardReadout, UpDownAndArrowsWithOtherModifiersMoveTheFocusOn)
{
    QDialog window;
    QCheckBox before(&window);
    plot.setParent(&window);
    QCheckBox after(&window);
    QWidget::setTabOrder(&before, &plot);
    QWidget::setTabOrder(&plot, &after);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    const struct {
        Key key;
        const QWidget* focus;
    } cases[] = {
        {{Qt::Key_Down}, &after},
        {{Qt::Key_Up}, &before},
        {{Qt::Key_Right, Qt::ControlModifier}, &after},
        {{Qt::Key_Left, Qt::ControlModifier}, &before},
        {{Qt::Key_Right, Qt::AltModifier}, &after},
        {{Qt::Key_Down, Qt::ShiftModifier}, &after},
    };
    for (const auto& c : cases) {
        plot.setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(plot.hasFocus());
        QTest::keyClick(&plot, static_cast<Qt::Key>(c.key.key), c.key.modifiers);
        EXPECT_TRUE(c.focus->hasFocus()) << "key " << c.key.key << " with " << c.key.modifiers;
        EXPECT_FALSE(plot.ReadoutCursorShown()) << "key " << c.key.key << " with " << c.key.modifiers;
    }
    plot.setParent(nullptr);
}

TEST_F(PlotKeyboardReadout, AssistiveTechnologyReadsTheReadoutAsThePlotsName)
{
    InstallAccessibleControls();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&plot);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Battery profiles");
    Press(plot, {Qt::Key_Right, Qt::ShiftModifier});
    // Sample 10: charge 5 %, discharge 8 % of the way down, both projected.
    EXPECT_EQ(face->text(QAccessible::Name),
              "0:10: charge curve 5% projected, discharge curve 92% projected");
    Press(plot, {Qt::Key_End});
    EXPECT_EQ(face->text(QAccessible::Name), "3:59: no curve");
    Move(plot, QPoint(100, 50));
    EXPECT_EQ(face->text(QAccessible::Name), "Battery profiles");
}

}  // namespace

}  // namespace voltrace
