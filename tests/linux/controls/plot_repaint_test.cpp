// SPDX-License-Identifier: MIT
#include "tests/linux/controls/pixel_checks.h"
#include "linux/controls/plot_button.h"
#include "tests/support/profile_store_fixture.h"
#include "tests/support/screen_frame.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace voltrace {

namespace {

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
    void ExpectScreenShowsTheWholePicture(const char* what)
    {
        const qreal ratio = plot.devicePixelRatioF();
        const QImage screen = ScreenFrame(plot);
        const QImage fresh = RenderControl(plot, size, false, ratio);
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
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int step = 0; step < 200; ++step) {
        Change([&](CProfileStore& s) {
            const int curve = pick(0, CURVE_COUNT - 1);
            const int at = pick(0, SAMPLES_PER_CURVE - 1);
            switch (pick(0, 3)) {
            case 0:
                for (int j = at; j < SAMPLES_PER_CURVE; ++j) {
                    s.SetValue(curve, j, s.Value(curve, j) + pick(-4, 4));
                }
                break;
            case 1: s.SetValue(curve, at, pick(-15, 115)); break;
            case 2: s.SetState(curve, at, pick(SAMPLE_EMPTY, SAMPLE_CURRENT)); break;
            default:
                for (int j = at; j < std::min(at + pick(2, 12), SAMPLES_PER_CURVE); ++j) {
                    s.SetValue(curve, j, s.Value(curve, at));
                }
                break;
            }
        });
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

INSTANTIATE_TEST_SUITE_P(Sizes, PlotRepaint, ::testing::Values(QSize(318, 159), QSize(980, 300)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

}  // namespace

}  // namespace voltrace
