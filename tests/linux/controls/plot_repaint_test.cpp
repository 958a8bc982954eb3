// SPDX-License-Identifier: MIT
#include "linux/controls/plot_button.h"
#include "tests/linux/controls/pixel_checks.h"
#include "tests/support/profile_store_fixture.h"
#include "tests/support/screen_frame.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace voltrace {

namespace {

// A number from low to high, both included.
int Pick(std::mt19937& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

// One change of a curve as the recorder makes them: a shift of a whole tail (the recorder
// pulling a stored curve), a single sample, a state, or repeated values (vertices on the
// same pixel).
void RandomStoreChange(CProfileStore& s, std::mt19937& random)
{
    const int curve = Pick(random, 0, CURVE_COUNT - 1);
    const int at = Pick(random, 0, SAMPLES_PER_CURVE - 1);
    switch (Pick(random, 0, 3)) {
    case 0:
        for (int j = at; j < SAMPLES_PER_CURVE; ++j) {
            s.SetValue(curve, j, s.Value(curve, j) + Pick(random, -4, 4));
        }
        break;
    case 1: s.SetValue(curve, at, Pick(random, -15, 115)); break;
    case 2: s.SetState(curve, at, Pick(random, SAMPLE_EMPTY, SAMPLE_CURRENT)); break;
    default:
        for (int j = at; j < std::min(at + Pick(random, 2, 12), SAMPLES_PER_CURVE); ++j) {
            s.SetValue(curve, j, s.Value(curve, at));
        }
        break;
    }
}

// A plot shown as a window of its own on the offscreen screen, painted once whole: at
// the main window's size for an 8-point interface font, and wide enough that samples
// lie several pixels apart.
class PlotRepaint : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override
    {
        FillRecordedDay(*store);
        plot.resize(size);
        plot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
        QCoreApplication::processEvents();
        plot.installEventFilter(&paints);
    }

    // The store changed: tell the plot and let it repaint.
    void Change(const std::function<void(CProfileStore&)>& change)
    {
        paints.regions.clear();
        change(*store);
        plot.ProfilesChanged();
        QCoreApplication::processEvents();
    }

    // What the plot last put on the screen, against a fresh paint of the whole plot.
    void ExpectScreenShowsTheWholePicture(const char* what) { ExpectScreenShowsTheWholePicture(plot, what); }
    void ExpectScreenShowsTheWholePicture(const CPlotButton& shown, const char* what)
    {
        const qreal ratio = shown.devicePixelRatioF();
        const QImage screen = ScreenFrame(shown);
        const QImage fresh = RenderControl(shown, shown.size(), false, ratio);
        ASSERT_EQ(screen.size(), fresh.size()) << what;
        int differing = 0;
        QPoint first;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                if (screen.pixel(x, y) != fresh.pixel(x, y) && differing++ == 0) {
                    first = QPoint(x, y);
                }
            }
        }
        EXPECT_EQ(differing, 0) << what << ": first at " << first.x() << "," << first.y();
    }

    // The columns the plot repainted since the last change, in logical pixels.
    QRect Repainted() const
    {
        QRegion all;
        for (const QRegion& region : paints.regions) {
            all += region;
        }
        return all.boundingRect();
    }

    // x of sample j.
    int SampleColumn(int j) const { return SampleX(PlotArea(plot.ClientRect()), j); }

    const QSize size = GetParam();
    TestProfileStore store;
    CPlotButton plot{*store};
    PaintCounter paints;
};

struct LocalChange {
    const char* name;
    std::function<void(CProfileStore&)> change;
    int leftmost;   // the column of the first sample whose drawing changes
    int rightmost;  // the column of the last one
};

TEST_P(PlotRepaint, AChangeRepaintsOnlyTheColumnsItTouchesAndTheScreenMatchesAWholePaint)
{
    auto x = [this](int j) { return SampleColumn(j); };
    const LocalChange changes[] = {
        {"one discharge sample moved",
         [](CProfileStore& s) { s.SetValue(CURVE_DISCHARGE, 100, s.Value(CURVE_DISCHARGE, 100) + 9.0); },
         x(99), x(101)},
        {"a projected sample becomes measured",
         [](CProfileStore& s) { s.SetState(CURVE_CHARGE, 150, SAMPLE_CURRENT); }, x(149), x(151)},
        {"the end of the charge run moves out",
         [](CProfileStore& s) {
             s.SetState(CURVE_CHARGE, 220, SAMPLE_PROJECTED);
             s.SetValue(CURVE_CHARGE, 220, 90.0);
         },
         x(219), x(220)},
        {"a sample of each curve",
         [](CProfileStore& s) {
             s.SetValue(CURVE_CHARGE, 30, s.Value(CURVE_CHARGE, 30) - 6.0);
             s.SetValue(CURVE_DISCHARGE, 40, s.Value(CURVE_DISCHARGE, 40) + 6.0);
         },
         x(29), x(41)},
    };
    for (const LocalChange& c : changes) {
        Change(c.change);
        ASSERT_FALSE(paints.regions.empty()) << c.name << ": nothing repainted";
        const QRect repainted = Repainted();
        EXPECT_LE(repainted.left(), c.leftmost) << c.name;
        EXPECT_GE(repainted.right(), c.rightmost) << c.name;
        EXPECT_LT(repainted.width(), size.width() / 3) << c.name << ": more than the change";
        ExpectScreenShowsTheWholePicture(c.name);
    }
}

// A sloped curve lifted along its whole length, as a minute's sample moves the whole
// projected line: the repaint is a band along the old and new lines, not whole columns.
TEST_P(PlotRepaint, ALineMovedAlongThePlotRepaintsABandAlongIt)
{
    Change([](CProfileStore& s) {
        for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
            s.SetValue(CURVE_DISCHARGE, j, 20.0 + j * 0.3);
            s.SetState(CURVE_DISCHARGE, j, j < 120 ? SAMPLE_CURRENT : SAMPLE_PROJECTED);
        }
    });
    ExpectScreenShowsTheWholePicture("the sloped curve");
    Change([](CProfileStore& s) {
        for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
            s.SetValue(CURVE_DISCHARGE, j, s.Value(CURVE_DISCHARGE, j) + 3.0);
        }
    });
    ASSERT_FALSE(paints.regions.empty()) << "nothing repainted";
    QRegion all;
    for (const QRegion& region : paints.regions) {
        all += region;
    }
    qint64 painted = 0;
    for (const QRect& r : all) {
        painted += qint64{r.width()} * r.height();
    }
    const QRect bounds = all.boundingRect();
    EXPECT_GT(bounds.width(), size.width() / 2) << "the change reaches across the plot";
    EXPECT_LT(painted * 2, qint64{bounds.width()} * bounds.height()) << "more than a band along the line";
    ExpectScreenShowsTheWholePicture("the lifted curve");
}

// The focus frame comes with a focus from the keyboard and goes with it: only its ring
// is repainted, and the screen shows what a whole paint of the plot shows, frame or not.
TEST_P(PlotRepaint, AFocusChangeRepaintsOnlyTheFocusFrame)
{
    plot.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plot));
    plot.clearFocus();  // the active window gave its only control the focus
    QCoreApplication::processEvents();
    const PixelRect ring = plot.ClientRect().Shrunk(1);
    const QRegion frame = QRegion(ring.left, ring.top, ring.Width(), ring.Height()) -
                          QRegion(ring.left + 1, ring.top + 1, ring.Width() - 2, ring.Height() - 2);
    const struct {
        const char* name;
        std::function<void()> change;
        bool frameShown;
    } steps[] = {
        {"the focus by Tab", [this] { plot.setFocus(Qt::TabFocusReason); }, true},
        {"the focus taken away", [this] { plot.clearFocus(); }, false},
    };
    for (const auto& step : steps) {
        paints.regions.clear();
        step.change();
        QCoreApplication::processEvents();
        ASSERT_FALSE(paints.regions.empty()) << step.name << ": nothing repainted";
        for (const QRegion& region : paints.regions) {
            EXPECT_TRUE((region - frame).isEmpty())
                << step.name << ": repainted " << region.boundingRect().width() << " by "
                << region.boundingRect().height() << " beyond the frame";
        }
        EXPECT_EQ(plot.FocusFrameShown(), step.frameShown) << step.name;
        const QImage screen = ScreenFrame(plot);
        const QImage whole = plot.grab().toImage().convertToFormat(screen.format());
        ASSERT_EQ(screen.size(), whole.size()) << step.name;
        EXPECT_EQ(screen, whole) << step.name << ": the screen differs from a whole paint";
    }
}

TEST_P(PlotRepaint, NoChangeRepaintsNothing)
{
    // The recorder may report a change that moves no pixel: a value within the same percent.
    Change([](CProfileStore& s) { s.SetValue(CURVE_CHARGE, 10, s.Value(CURVE_CHARGE, 10) + 0.01); });
    EXPECT_TRUE(paints.regions.empty());
    Change([](CProfileStore& s) { s.SetValue(CURVE_CHARGE, 230, 50.0); });  // in the empty tail
    EXPECT_TRUE(paints.regions.empty());
}

TEST_P(PlotRepaint, RandomChangesOneAfterAnotherLeaveTheScreenAsAWholePaintWouldShowIt)
{
    // Shifts of whole tails (the recorder pulling a stored curve), single samples, state
    // changes and repeated values (vertices on the same pixel), each followed by the
    // repaint of what changed, against the whole picture after every step.
    std::mt19937 random(20261218);
    for (int step = 0; step < 200; ++step) {
        Change([&](CProfileStore& s) { RandomStoreChange(s, random); });
        ExpectScreenShowsTheWholePicture(("step " + std::to_string(step)).c_str());
        if (HasFailure()) {
            break;
        }
    }
}

TEST_P(PlotRepaint, AResizedPlotIsPaintedWholeAndThenRepaintsOnlyWhatChanges)
{
    plot.resize(size.width() - 40, size.height());
    QCoreApplication::processEvents();
    plot.resize(size);
    QCoreApplication::processEvents();
    Change([](CProfileStore& s) { s.SetValue(CURVE_DISCHARGE, 120, s.Value(CURVE_DISCHARGE, 120) - 10.0); });
    ASSERT_FALSE(paints.regions.empty());
    EXPECT_LT(Repainted().width(), size.width() / 3);
    ExpectScreenShowsTheWholePicture("after the resize");
}

TEST_P(PlotRepaint, WithTheKeyboardsReadoutShownTheCrosshairRidesItsCurveWhenTheCurveMoves)
{
    // The crosshair crosses the whole plot at its curve's height: a change of that
    // sample moves it over every column.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(&plot, Qt::Key_Right, Qt::ShiftModifier);
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(plot.ReadoutCursorShown());
    ExpectScreenShowsTheWholePicture("the readout shown");
    Change([](CProfileStore& s) {
        s.SetValue(CURVE_CHARGE, 100, s.Value(CURVE_CHARGE, 100) + 12.0);
        s.SetValue(CURVE_DISCHARGE, 100, s.Value(CURVE_DISCHARGE, 100) - 12.0);
    });
    ExpectScreenShowsTheWholePicture("its curve moved");
}

// Two plots of different stores on the screen at once, their changes and their pointer
// and keyboard readouts interleaved: each plot repaints only for its own store, and its
// screen keeps showing its own store's whole picture.
TEST_P(PlotRepaint, TwoPlotsOfDifferentStoresEachKeepTheirOwnPicture)
{
    TestProfileStore otherStore;  // the default curves, unlike the recorded day of the first
    CPlotButton other(*otherStore);
    other.resize(size.width() * 2 / 3, size.height() + 30);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QCoreApplication::processEvents();
    PaintCounter otherPaints(other);
    ASSERT_NE(RenderControl(other, size, false), RenderControl(plot, size, false));

    // A sample of one store after a change of the other: only the columns of that sample
    // are repainted, and only on its own plot.
    for (const bool first : {false, true, true, false}) {
        CPlotButton& target = first ? plot : other;
        CProfileStore& targetStore = first ? *store : *otherStore;
        paints.regions.clear();
        otherPaints.regions.clear();
        targetStore.SetValue(CURVE_DISCHARGE, 100,
                             targetStore.Value(CURVE_DISCHARGE, 100) + (first ? 9.0 : -9.0));
        target.ProfilesChanged();
        QCoreApplication::processEvents();
        const std::vector<QRegion>& targetRegions = (first ? paints : otherPaints).regions;
        ASSERT_FALSE(targetRegions.empty());
        QRegion repainted;
        for (const QRegion& region : targetRegions) {
            repainted += region;
        }
        EXPECT_LT(repainted.boundingRect().width(), target.width() / 3) << "more than the change";
        EXPECT_TRUE((first ? otherPaints : paints).regions.empty()) << "the other plot was repainted";
        ExpectScreenShowsTheWholePicture(plot, "recorded day");
        ExpectScreenShowsTheWholePicture(other, "defaults");
    }

    std::mt19937 random(20270103);
    for (int step = 0; step < 80; ++step) {
        const bool first = step % 2 == 0;
        CPlotButton& target = first ? plot : other;
        paints.regions.clear();
        otherPaints.regions.clear();
        switch (Pick(random, 0, 3)) {
        case 0: {
            const QPoint pointer(Pick(random, 0, target.width() - 1), Pick(random, 0, target.height() - 1));
            QMouseEvent move(QEvent::MouseMove, QPointF(pointer), target.mapToGlobal(QPointF(pointer)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&target, &move);
            target.RefreshHover();
            break;
        }
        case 1:
            QTest::keyClick(&target, Qt::Key_Right, Pick(random, 0, 1) ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        default:
            RandomStoreChange(first ? *store : *otherStore, random);
            target.ProfilesChanged();
            break;
        }
        QCoreApplication::processEvents();
        const std::string name = "step " + std::to_string(step);
        EXPECT_TRUE((first ? otherPaints : paints).regions.empty())
            << name << ": the plot of the unchanged store was repainted";
        ExpectScreenShowsTheWholePicture(plot, (name + ", recorded day").c_str());
        ExpectScreenShowsTheWholePicture(other, (name + ", defaults").c_str());
        if (HasFailure()) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlotRepaint, ::testing::Values(QSize(318, 159), QSize(980, 300)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace

}  // namespace voltrace
