// SPDX-License-Identifier: MIT
#include "linux/controls/plot_button.h"
#include "tests/linux/controls/pixel_checks.h"
#include "tests/support/profile_store_fixture.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace voltrace {

namespace {

// A plot whose area is 240 x 100: x(j) = 2 + j, and one percent is one row.
constexpr QSize PLOT_SIZE(244, 104);
const QRgb BACKGROUND = Rgb(PLOT_SCREEN_BACKGROUND);
const QRgb GREY = qRgb(160, 160, 160);  // projected samples and the half-hour grid

// Charge-curve row of a value in that plot.
int ChargeRow(int percent)
{
    return 102 - percent;
}

class PlotPaint : public ::testing::Test {
protected:
    QImage Render(bool printing = false, qreal ratio = 1.0, int margin = 0)
    {
        plot.resize(size);
        return RenderControl(plot, size, printing, ratio, margin);
    }
    TestProfileStore store;
    CPlotButton plot{*store};
    QSize size = PLOT_SIZE;
};

// The same plot on a screen of each tested pixel ratio.
class PlotPaintAtRatio : public PlotPaint, public ::testing::WithParamInterface<qreal> {
protected:
    // The screen's picture, and one pixel per logical pixel (see LogicalPixels).
    QImage RenderScreen(int margin = 0) { return Render(false, ratio, margin); }
    QImage RenderLogical(int margin = 0) { return LogicalPixels(RenderScreen(margin)); }

    // A plot of this size on a store with nothing to draw, on the same screen.
    QImage RenderEmpty() const
    {
        TestProfileStore empty;
        ClearCurves(*empty);
        CPlotButton emptyPlot(*empty);
        emptyPlot.resize(size);
        return RenderControl(emptyPlot, size, false, ratio);
    }

    // Whether the device pixels of logical columns left .. right - 1, rows top .. bottom - 1
    // are those of the other picture.
    bool SameIn(const QImage& image, const QImage& other, int left, int right, int top, int bottom) const
    {
        const QRect device(left * r, top * r, (right - left) * r, (bottom - top) * r);
        return image.copy(device) == other.copy(device);
    }

    const qreal ratio = GetParam();
    const int r = static_cast<int>(ratio);
};

INSTANTIATE_TEST_SUITE_P(Ratios, PlotPaintAtRatio, ::testing::ValuesIn(TESTED_PIXEL_RATIOS),
                         [](const ::testing::TestParamInfo<qreal>& info) {
                             return "Ratio" + std::to_string(static_cast<int>(info.param));
                         });

TEST_P(PlotPaintAtRatio, DefaultCurvesStopWhereTheyReach100)
{
    // A fresh store holds the defaults: charge 0.5 j, discharge 0.8 j up to 100, projected.
    const QImage image = RenderScreen();
    if (ratio == 1.0) {
        // Charge: from the bottom left up to sample 198 (x 200, row 3), the end not painted.
        EXPECT_EQ(image.pixel(2, ChargeRow(0)), GREY);
        EXPECT_EQ(image.pixel(199, 3), GREY);
        EXPECT_NE(image.pixel(200, 3), GREY);
        // Discharge: from the top left down to sample 124 (x 126, row 101), the end not painted.
        EXPECT_EQ(image.pixel(2, 2), GREY);
        EXPECT_EQ(image.pixel(125, 100), GREY);
        EXPECT_NE(image.pixel(126, 101), GREY);
        for (int x = 201; x < 242; ++x) {
            if (x != 212) {  // a grid line
                EXPECT_EQ(CountColor(image, QRect(x, 0, 1, 104), GREY), 0) << "column " << x;
            }
        }
        for (int x = 127; x <= 200; ++x) {
            if (x != 152) {
                EXPECT_EQ(CountColor(image, QRect(x, 60, 1, 42), GREY), 0) << "column " << x;
            }
        }
    }
    // At every ratio: both curves reach their last drawn samples, and past them the plot
    // is the plot without curves.
    const QImage empty = RenderEmpty();
    EXPECT_FALSE(SameIn(image, empty, 199, 200, 0, 8)) << "the charge curve's last segment";
    EXPECT_FALSE(SameIn(image, empty, 125, 126, 96, 104)) << "the discharge curve's last segment";
    EXPECT_TRUE(SameIn(image, empty, 201, 244, 0, 104)) << "past the charge curve";
    EXPECT_TRUE(SameIn(image, empty, 127, 201, 60, 104)) << "past the discharge curve";
}

struct RunPixels {
    std::vector<std::int32_t> states;
    // Colours from x = 2 on, along the curve's row; 0 stands for the background.
    std::vector<QRgb> charge;
    std::vector<QRgb> discharge;
};

TEST_P(PlotPaintAtRatio, RunsTakeTheirStateColoursAndStayJoined)
{
    const QRgb older0 = qRgb(0, 192, 0), current0 = qRgb(128, 255, 128);
    const QRgb older1 = qRgb(192, 192, 64), current1 = qRgb(255, 255, 176);
    const RunPixels cases[] = {
        {{3, 3, 4, 4, 1, 1, 0},
         {older0, current0, current0, GREY, GREY, 0, 0},
         {older1, current1, current1, GREY, GREY, 0, 0}},
        {{3, 4, 4, 0}, {current0, current0, 0, 0}, {current1, current1, 0, 0}},
        {{0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},           // a single sample leaves no mark
        {{0, 1, 1, 0}, {0, GREY, 0, 0}, {0, GREY, 0, 0}},  // two draw one segment
        {{2, 2, 0}, {qRgb(255, 0, 0), 0, 0}, {qRgb(255, 0, 0), 0, 0}},
    };
    for (const RunPixels& c : cases) {
        ClearCurves(*store);
        // Flat curves: the charge curve at 50 % (row 52), the discharge curve stored as
        // 80 (row 82); the rest of both curves is empty.
        for (std::size_t j = 0; j < c.states.size(); ++j) {
            store->SetState(0, j, c.states[j]);
            store->SetState(1, j, store->State(0, j));
            store->SetValue(0, j, 50.0);
            store->SetValue(1, j, 80.0);
        }
        const QImage image = RenderScreen();
        for (int curve = 0; curve < CURVE_COUNT; ++curve) {
            const int row = curve == 0 ? 52 : 82;
            const std::vector<QRgb>& expected = curve == 0 ? c.charge : c.discharge;
            // At ratio 2 a stroke starts half a logical pixel past its vertex: device column
            // d shows what column (d - 1) / 2 shows at ratio 1, in both of the row's device rows.
            for (int d = 2 * r; d < (2 + static_cast<int>(expected.size())) * r; ++d) {
                const int i = (d - r / 2) / r - 2;
                if (i < 0) {
                    continue;
                }
                for (int k = 0; k < r; ++k) {
                    EXPECT_EQ(image.pixel(d, row * r + k), expected[i] ? expected[i] : BACKGROUND)
                        << "curve " << curve << " device column " << d << " case of " << c.states.size()
                        << " states";
                }
                EXPECT_EQ(image.pixel(d, row * r - 1), BACKGROUND);
                EXPECT_EQ(image.pixel(d, (row + 1) * r), BACKGROUND);
            }
        }
    }
}

TEST_F(PlotPaint, SmoothsAWorkingCopyAndNeverWritesTheStore)
{
    ClearCurves(*store);
    for (int j = 0; j <= 20; ++j) {
        store->SetState(0, j, SAMPLE_OLDER);
        store->SetValue(0, j, j == 10 ? 90.0 : 50.0);
    }
    store->SetValue(0, 0, 80.0);  // the stretch's end keeps its value
    double values[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::int32_t states[CURVE_COUNT][SAMPLES_PER_CURVE];
    std::memcpy(values, store->Values(), sizeof values);
    std::memcpy(states, store->States(), sizeof states);

    const QImage image = Render();
    EXPECT_EQ(std::memcmp(values, store->Values(), sizeof values), 0);
    EXPECT_EQ(std::memcmp(states, store->States(), sizeof states), 0);

    const QRgb older = qRgb(0, 192, 0);
    EXPECT_EQ(image.pixel(2, ChargeRow(80)), older);
    EXPECT_NE(image.pixel(12, ChargeRow(90)), older) << "the spike is smoothed away";
    const std::string column = ColumnPattern(image, 12, 0, 104, older);
    const int row = static_cast<int>(column.find('#'));
    EXPECT_GT(row, ChargeRow(70));
    EXPECT_LT(row, ChargeRow(50));
}

TEST_P(PlotPaintAtRatio, ValuesBelowZeroAndAbove100)
{
    struct Case {
        double value;
        int row;  // -1: nothing drawn
    };
    const Case cases[] = {
        {-5.0, 106}, {-50.0, 112}, {-0.9, 102}, {120.0, -1}, {std::numeric_limits<double>::quiet_NaN(), 102}};
    for (const Case& c : cases) {
        ClearCurves(*store);
        for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
            store->SetState(0, j, SAMPLE_PROJECTED);
            store->SetValue(0, j, c.value);
        }
        // The margin shows what the paint draws beyond the control's bottom edge.
        const QImage image = RenderLogical(12);
        const std::string column = ColumnPattern(image, 50, 0, 116, GREY);
        EXPECT_EQ(ColumnPattern(image, 50, 0, 116, Rgb(MIXED)), std::string(116, '.')) << c.value;
        if (c.row < 0) {
            EXPECT_EQ(column.find('#'), std::string::npos) << c.value;
        } else {
            EXPECT_EQ(column.find('#'), static_cast<std::size_t>(c.row)) << c.value;
            EXPECT_EQ(column.rfind('#'), static_cast<std::size_t>(c.row)) << c.value;
        }
    }
}

TEST_P(PlotPaintAtRatio, FrameBackgroundAndHalfHourGrid)
{
    ClearCurves(*store);
    const QImage image = RenderLogical();
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    EXPECT_EQ(RowPattern(image, 0, 0, 244, black), std::string(243, '#') + ".");
    EXPECT_EQ(ColumnPattern(image, 0, 0, 104, black), std::string(103, '#') + ".");
    EXPECT_EQ(ColumnPattern(image, 243, 0, 104, white), std::string(104, '#'));
    EXPECT_EQ(RowPattern(image, 103, 0, 244, white), std::string(244, '#'));

    const std::vector<int> gridXs = {32, 92, 152, 212};
    for (int x = 1; x < 243; ++x) {
        const bool grid = std::find(gridXs.begin(), gridXs.end(), x) != gridXs.end();
        // Dotted from the area's second row to its last but one, the gaps in the background.
        const std::string expected = grid ? ".." + DottedPattern(98) + ".." : std::string(102, '.');
        ASSERT_EQ(ColumnPattern(image, x, 1, 103, GREY), expected) << "column " << x;
        ASSERT_EQ(CountColor(image, QRect(x, 1, 1, 102), BACKGROUND) +
                      CountColor(image, QRect(x, 1, 1, 102), GREY),
                  102)
            << "column " << x;
    }
}

TEST_P(PlotPaintAtRatio, NarrowPlotShowsOnlyItsSamplesAndGridLines)
{
    size = QSize(124, 104);  // plot area 120 wide: samples 0..119, x(j) = 2 + j / 2
    ClearCurves(*store);
    const QImage empty = RenderLogical();
    for (int x = 1; x < 123; ++x) {
        const bool grid = x == 17 || x == 47;
        EXPECT_EQ(ColumnPattern(empty, x, 3, 101, GREY) == DottedPattern(98), grid) << "column " << x;
        EXPECT_EQ(CountColor(empty, QRect(x, 1, 1, 102), Rgb(MIXED)), 0) << "column " << x;
    }

    TestProfileStore defaults;
    CPlotButton plot2(*defaults);
    plot2.resize(size);
    const QImage image = RenderControl(plot2, size, false, ratio);
    if (ratio == 1.0) {
        EXPECT_GT(CountColor(image, QRect(61, 2, 1, 100), GREY), 0) << "samples 118 and 119 share x 61";
        for (int x = 62; x < 122; ++x) {
            EXPECT_EQ(CountColor(image, QRect(x, 0, 1, 104), GREY), 0) << "column " << x;
        }
    }
    const QImage emptyScreen = RenderControl(plot, size, false, ratio);
    EXPECT_FALSE(SameIn(image, emptyScreen, 61, 62, 2, 102)) << "samples 118 and 119 share x 61";
    // At ratio 2 the strokes lie half a logical pixel further (see the runs' colours): the
    // edge of the last segment reaches into the left half of x 62.
    const QRect past(62 * r + r / 2, 0, 124 * r - (62 * r + r / 2), 104 * r);
    EXPECT_EQ(image.copy(past), emptyScreen.copy(past)) << "past the last sample";
}

TEST_F(PlotPaint, PrintingUsesTheWindowColourAndTwoUnitCurves)
{
    ClearCurves(*store);
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        store->SetState(0, j, SAMPLE_PROJECTED);
        store->SetValue(0, j, 20.0);  // row 82, clear of the grid's test rows
    }
    const QImage screen = Render(false);
    const QImage printed = Render(true);
    const QRgb window = Rgb(plot.palette().color(QPalette::Base));
    ASSERT_NE(window, BACKGROUND);
    EXPECT_EQ(printed.pixel(5, 5), window);
    EXPECT_EQ(printed.pixel(1, 1), window);
    EXPECT_EQ(screen.pixel(5, 5), BACKGROUND);

    EXPECT_EQ(CountColor(screen, QRect(100, 1, 1, 102), GREY), 1);
    const std::string column = ColumnPattern(printed, 100, 1, 103, GREY);
    EXPECT_EQ(std::count(column.begin(), column.end(), '#'), 2) << column;
    EXPECT_NE(column.find("##"), std::string::npos) << "the two rows touch: " << column;

    // The grid stays one unit wide when printed.
    EXPECT_EQ(ColumnPattern(printed, 32, 3, 60, GREY), DottedPattern(57));
    EXPECT_EQ(CountColor(printed, QRect(31, 3, 1, 57), GREY), 0);
    EXPECT_EQ(CountColor(printed, QRect(33, 3, 1, 57), GREY), 0);
    // The frame is the same in print.
    EXPECT_EQ(printed.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(printed.pixel(243, 103), qRgb(255, 255, 255));
}

TEST_P(PlotPaintAtRatio, TinyPlotsDrawOnlyTheirFrame)
{
    for (const QSize tiny : {QSize(1, 1), QSize(4, 4), QSize(5, 5), QSize(6, 30)}) {
        size = tiny;
        const QImage image = RenderScreen();
        EXPECT_EQ(CountColor(image, image.rect(), GREY), 0) << tiny.width() << "x" << tiny.height();
        EXPECT_EQ(CountColor(image, image.rect(), Rgb(UNPAINTED)), 0) << "every pixel is painted";
    }
}

TEST_F(PlotPaint, OnDenserScreensOnlyTheCurvesAreSmoothed)
{
    // Sloped measured curves in both colours of both curves.
    const std::vector<QRgb> runColours = {qRgb(0, 192, 0), qRgb(128, 255, 128), qRgb(192, 192, 64),
                                          qRgb(255, 255, 176)};
    auto sloped = [this] {
        ClearCurves(*store);
        for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
            store->SetState(0, j, j < 100 ? SAMPLE_OLDER : SAMPLE_CURRENT);
            store->SetState(1, j, store->State(0, j));
            store->SetValue(0, j, 10.0 + 0.3 * j);
            store->SetValue(1, j, 5.0 + 0.2 * j);
        }
    };
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        ClearCurves(*store);
        const QImage plain = Render(false, ratio);
        sloped();
        const QImage image = Render(false, ratio);
        ASSERT_EQ(image.size(), plain.size());
        // Where the curves lie, their colours, at 1 exactly, above it blended with what
        // lies beneath them at their edges; everything else as the plot without curves.
        int blended = 0;
        int pure = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb seen = image.pixel(x, y);
                const QRgb under = plain.pixel(x, y);
                if (seen == under) {
                    continue;
                }
                if (std::find(runColours.begin(), runColours.end(), seen) != runColours.end()) {
                    ++pure;
                    continue;
                }
                ASSERT_NE(ratio, 1.0) << "blended colour at pixel " << x << "," << y;
                ++blended;
                for (int shift : {16, 8, 0}) {
                    auto channel = [shift](QRgb c) { return static_cast<int>((c >> shift) & 0xff); };
                    int low = channel(under);
                    int high = low;
                    for (const QRgb colour : runColours) {
                        low = std::min(low, channel(colour));
                        high = std::max(high, channel(colour));
                    }
                    ASSERT_TRUE(channel(seen) >= low - 1 && channel(seen) <= high + 1)
                        << "ratio " << ratio << ": a colour of neither the curves nor the plot at " << x
                        << "," << y;
                }
            }
        }
        EXPECT_GT(pure, 200 * ratio) << "ratio " << ratio;
        if (ratio > 1.0) {
            EXPECT_GT(blended, 200 * ratio) << "ratio " << ratio << ": the curves' edges are not smoothed";
        }
    }

    // Without curves, every logical pixel becomes a uniform 2 x 2 block of its 1x colour.
    ClearCurves(*store);
    const QImage single = Render(false, 1.0);
    const QImage twice = Render(false, 2.0);
    for (int y = 0; y < single.height(); ++y) {
        for (int x = 0; x < single.width(); ++x) {
            for (int d = 0; d < 4; ++d) {
                ASSERT_EQ(twice.pixel(2 * x + d % 2, 2 * y + d / 2), single.pixel(x, y))
                    << "logical pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(PlotPaint, SlopedCurvesClimbInDevicePixelsAtRatioTwo)
{
    // The window's plot is about this size: one percent is 1.56 rows and one sample
    // 1.44 columns, so the screen's own pixels place the vertices finer than the
    // logical grid does.
    size = QSize(350, 160);
    const PixelRect area = PlotArea({0, 0, size.width(), size.height()});
    const PixelRect deviceArea{2 * area.left, 2 * area.top, 2 * area.right, 2 * area.bottom};
    ClearCurves(*store);
    for (int j = 0; j < SAMPLES_PER_CURVE; ++j) {
        store->SetState(0, j, SAMPLE_OLDER);
        store->SetValue(0, j, 10.0 + 0.25 * j);  // a straight slope: smoothing keeps it
    }
    const QRgb curve = qRgb(0, 192, 0);
    const QImage image = Render(false, 2.0);

    // A staircase of logical pixels paints whole 2 x 2 blocks; a curve drawn in device
    // pixels cuts through many of them.
    int splitBlocks = 0;
    int curveBlocks = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            int painted = 0;
            for (int d = 0; d < 4; ++d) {
                painted += image.pixel(2 * x + d % 2, 2 * y + d / 2) == curve;
            }
            curveBlocks += painted > 0;
            splitBlocks += painted > 0 && painted < 4;
        }
    }
    EXPECT_GT(curveBlocks, 300);
    EXPECT_GT(splitBlocks, curveBlocks / 2) << splitBlocks << " of " << curveBlocks << " blocks split";

    // Each vertex lies on its own device row: the stroke's top row at the vertex is the
    // row the device geometry gives, odd rows included.
    int oddRows = 0;
    for (int j = 1; j < SAMPLES_PER_CURVE - 1; ++j) {
        const int x = SampleX(deviceArea, j) + 1;
        const int row = ValueY(deviceArea, CURVE_CHARGE, 10.0 + 0.25 * j);
        oddRows += row % 2;
        EXPECT_EQ(image.pixel(x, row), curve) << "sample " << j << " at device " << x << "," << row;
    }
    EXPECT_GT(oddRows, 50);
}

}  // namespace

}  // namespace voltrace
