// SPDX-License-Identifier: MIT
#pragma once

// The profile plot's arithmetic as plain data: which samples are shown, where each
// lands in pixels, how the curves are smoothed and split into coloured runs, and
// where the dotted half-hour lines go. The plot widget only paints what this computes.

#include "core/profile_store.h"

#include <cstdint>

namespace voltrace {

// A pixel position in a control's own coordinates.
struct PixelPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A pixel rectangle whose right and bottom edges lie just outside it, so that
// right - left is its width and bottom - top its height.
struct PixelRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    PixelRect Shrunk(std::int32_t by) const { return {left + by, top + by, right - by, bottom - by}; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A 24-bit colour.
struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

inline constexpr RgbColor PLOT_SCREEN_BACKGROUND{80, 128, 176};
inline constexpr RgbColor PLOT_GRID_COLOR{160, 160, 160};
inline constexpr RgbColor PLOT_FRAME_DARK{0, 0, 0};         // top and left edges
inline constexpr RgbColor PLOT_FRAME_LIGHT{255, 255, 255};  // right and bottom edges
inline constexpr int PLOT_SCREEN_PEN_WIDTH = 1;
inline constexpr int PLOT_PRINT_PEN_WIDTH = 2;
inline constexpr int PLOT_SMOOTHING_PASSES = 4;
inline constexpr int PLOT_GRID_LINE_COUNT = 4;  // 0:30, 1:30, 2:30 and 3:30

// Dotted lines (half-hour grid and crosshair): this many pixels on, then this many
// off, starting with "on" at the line's first pixel; the gaps take the background.
inline constexpr int DOTTED_LINE_ON = 3;
inline constexpr int DOTTED_LINE_OFF = 3;

// Colour of a run of samples in a state, per curve. States outside 1..4 have no
// colour of their own and are never drawn (false).
bool RunColor(int curve, std::int32_t state, RgbColor& color);

// The plot area inside a control's client rectangle: two pixels in on every side.
PixelRect PlotArea(const PixelRect& client);

// How many samples of each curve are smoothed, placed and drawn: the plot area's
// width, at most SAMPLES_PER_CURVE; 0 or less means nothing is drawn.
int ShownSampleCount(const PixelRect& area);

// X of minute (or sample) j: area.left plus the whole part of j * width / 240.
std::int32_t SampleX(const PixelRect& area, int j);

// X positions of the half-hour lines that fall inside the first n samples, in order.
// Returns how many were written (0..PLOT_GRID_LINE_COUNT).
int GridLineXs(const PixelRect& area, int n, std::int32_t (&xs)[PLOT_GRID_LINE_COUNT]);

// Copies both curves and smooths the first n samples of each in place, four passes
// of a three-point mean, only where a sample and both neighbours were measured
// (SAMPLE_OLDER or SAMPLE_CURRENT). Samples 0 and n - 1 keep their values.
void SmoothCurves(const double (&values)[CURVE_COUNT][SAMPLES_PER_CURVE],
                  const std::int32_t (&states)[CURVE_COUNT][SAMPLES_PER_CURVE], int n,
                  double (&smoothed)[CURVE_COUNT][SAMPLES_PER_CURVE]);

// A pixel coordinate worked out in 64 bits, brought back into the 32-bit pixel range,
// so that an absurd control size cannot overflow.
std::int32_t ToPixel(std::int64_t value);

// The whole percent a value is placed at: rounded, limited to -10..110, NaN as 0.
std::int32_t PlotPercent(double value);

// Pixel row of a whole percent on a curve: the charge curve measured up from the
// bottom of the area, the discharge curve (100 minus the charge) down from its top.
std::int32_t PercentY(const PixelRect& area, int curve, std::int32_t percent);

// Pixel row of a value on a curve: PercentY of the value rounded to a whole percent and
// limited to -10..110; NaN counts as 0.
std::int32_t ValueY(const PixelRect& area, int curve, double value);

// The polyline vertices of the first n samples of both curves.
void PlaceCurvePoints(const double (&smoothed)[CURVE_COUNT][SAMPLES_PER_CURVE], const PixelRect& area, int n,
                      PixelPoint (&points)[CURVE_COUNT][SAMPLES_PER_CURVE]);

// One stretch of a curve drawn as a polyline in one colour: points first .. first +
// count - 1. The last point is the polyline's end and, as for any line here, is
// itself not painted.
struct PlotRun {
    std::int32_t state = SAMPLE_EMPTY;
    int first = 0;
    int count = 0;
    friend bool operator==(const PlotRun&, const PlotRun&) = default;
};

// Splits the first n samples of one curve into the runs to draw. A run that changes
// into another non-empty state shares its last point with the next run, so the curve
// stays joined; empty stretches are skipped; the walk ends at the first non-empty
// point on or beyond the far edge of the area (a value of 100 or more). Runs of one
// point and runs in states without a colour are left out, since they leave no mark.
// Returns the number of runs written (at most SAMPLES_PER_CURVE).
int SplitRuns(int curve, const std::int32_t (&states)[SAMPLES_PER_CURVE],
              const PixelPoint (&points)[SAMPLES_PER_CURVE], const PixelRect& area, int n,
              PlotRun (&runs)[SAMPLES_PER_CURVE]);

}  // namespace voltrace
