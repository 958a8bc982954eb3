// SPDX-License-Identifier: MIT
#include "linux/controls/screen_paint.h"
#include "tests/support/paint_counter.h"
#include "tests/support/screen_frame.h"

#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

namespace voltrace {

namespace {

// Covers x 10 to 19 and y 12 to 21, well inside the 80 by 50 window. A child starting at x = 20 is
// therefore beside it, not over it.
constexpr QRect SQUARE{10, 12, 10, 10};

// Each test gets its own window and a call count of zero. SetUp leaves the window unshown, so a
// test decides whether and when to call Show.
class ScreenPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(80, 50);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
    }

    void Show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Handles events still queued from showing, so that they do not arrive while a test is
        // counting or comparing pictures.
        QCoreApplication::processEvents();
    }

    // Paints the square red, counting the calls.
    bool PaintRed(const QRect& rect)
    {
        // The callback's true says that the square was covered. When the window is refused, the
        // callback does not run, which paintCalls makes visible.
        return PaintOntoScreen(window, rect, [&](QPainter& painter) {
            ++paintCalls;
            painter.fillRect(rect, Qt::red);
            return true;
        });
    }

    QWidget window;
    int paintCalls = 0;
};

TEST_F(ScreenPaintTest, PaintsTheSquareIntoTheWindowsPictureWithoutAPaintEvent)
{
    Show();
    const QImage before = ScreenFrame(window);
    // Created after the window has settled and the first picture was taken, so earlier paint
    // events are not counted.
    PaintCounter paints(window);
    ASSERT_TRUE(PaintRed(SQUARE));
    // Gives an update queued by the call a chance to arrive; without this the zero below would
    // prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.paints, 0);
    EXPECT_EQ(paintCalls, 1);

    // Every device pixel of the square is red, and no pixel beside it changed, at any
    // device pixel ratio.
    const QImage after = ScreenFrame(window);
    const qreal ratio = window.devicePixelRatioF();
    ASSERT_EQ(after.size(), before.size());
    // Frames are in device pixels: at ratio 2 the square becomes (20, 24) with a size of 20 by 20.
    const QRect device(SQUARE.topLeft() * ratio, SQUARE.size() * ratio);
    int differing = 0;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            const bool inside = device.contains(x, y);
            if (inside ? after.pixel(x, y) != qRgb(255, 0, 0) : after.pixel(x, y) != before.pixel(x, y)) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// The ways a window cannot take a square straight away: nothing is painted.
struct RefusalCase {
    const char* name;
    // Runs after the window is shown, so the change it makes is what causes the refusal.
    std::function<void(QWidget&)> prepare;
    QRect rect;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class ScreenPaintRefusal : public ScreenPaintTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ScreenPaintRefusal, LeavesTheSquareToQt)
{
    const RefusalCase& refusal = GetParam();
    Show();
    refusal.prepare(window);
    EXPECT_FALSE(PaintRed(refusal.rect));
    EXPECT_EQ(paintCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenPaintRefusal,
    ::testing::Values(RefusalCase{"hidden", [](QWidget& window) { window.hide(); }, SQUARE},
                      RefusalCase{"updates off", [](QWidget& window) { window.setUpdatesEnabled(false); },
                                  SQUARE},
                      RefusalCase{"past the window's edge", [](QWidget&) {}, QRect(75, 10, 10, 10)}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores here, and names must stay unique
        // after the replacement. "past the window's edge" becomes "past_the_window_s_edge".
        std::string name = info.param.name;
        for (char& c : name) {
            // isalnum is undefined for negative values, which a plain char can hold.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(ScreenPaintTest, ANeverShownWindowIsLeftToQt)
{
    EXPECT_FALSE(PaintRed(SQUARE));
    EXPECT_EQ(paintCalls, 0);
}

TEST_F(ScreenPaintTest, AChildWidgetIsLeftToQt)
{
    // Created before Show so that it appears together with its parent; a child added to a visible
    // window stays hidden until shown itself. The square lies within its 40 by 40 area, so neither
    // visibility nor size explains the refusal.
    QWidget* child = new QWidget(&window);
    child->setGeometry(0, 0, 40, 40);
    Show();
    EXPECT_FALSE(PaintOntoScreen(*child, SQUARE, [&](QPainter&) { return ++paintCalls, true; }));
    EXPECT_EQ(paintCalls, 0);
}

TEST_F(ScreenPaintTest, APaintThatCannotCoverTheSquareReportsIt)
{
    Show();
    const QImage before = ScreenFrame(window);
    // Here the callback does run, and its false is passed on to the caller.
    EXPECT_FALSE(PaintOntoScreen(window, SQUARE, [](QPainter&) { return false; }));
    EXPECT_EQ(ScreenFrame(window), before);
}

struct OverlapCase {
    const char* name;
    QRect childGeometry;
    bool hidden;
    bool ownWindow;
    bool overlaps;
};

TEST(ChildOverlaps, OnlyShownChildrenInsideTheWindowCount)
{
    const OverlapCase cases[] = {
        {"over the square", QRect(15, 15, 30, 10), false, false, true},
        {"over it but hidden", QRect(15, 15, 30, 10), true, false, false},
        {"beside it", QRect(20, 12, 30, 10), false, false, false},
        {"a window of its own", QRect(0, 0, 80, 50), false, true, false},
    };
    for (const OverlapCase& overlap : cases) {
        // This window is never shown, so no ordinary child is visible yet. What separates the
        // cases is the child's own hidden flag, set below.
        QWidget window;
        window.resize(80, 50);
        // With Qt::Window the child keeps its parent, which still deletes it, but is a separate
        // top-level window.
        QWidget* child = new QWidget(&window, overlap.ownWindow ? Qt::Window : Qt::Widget);
        child->setGeometry(overlap.childGeometry);
        child->setHidden(overlap.hidden);
        EXPECT_EQ(ChildOverlaps(window, SQUARE), overlap.overlaps) << overlap.name;
    }
}

}  // namespace

}  // namespace voltrace
