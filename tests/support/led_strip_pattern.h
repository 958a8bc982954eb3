// SPDX-License-Identifier: MIT
#pragma once

// The status light's images as they are meant to look, written out by hand, so that
// tests of both front-ends check the strip and its drawing against the same picture.

#include "res/resources.h"

#include <array>
#include <cstddef>

namespace voltrace {

struct LedRgb {
    int red;
    int green;
    int blue;
};

// Every image is the same disc: R rim, a outer, b middle and c centre shade, blank the
// background (white in the strip, transparent where the mask is applied).
inline constexpr const char* LED_DISC[] = {
    "    RR    ", "  RRaaRR  ", " RaabbaaR ", " RabbbbaR ", "RabbccbbaR",
    "RabbccbbaR", " RabbbbaR ", " RaabbaaR ", "  RRaaRR  ", "    RR    ",
};

struct LedShades {
    LedRgb a, b, c;
};

// Grey (twice), dark and light red, dark and light yellow, dark and light green.
inline constexpr LedShades LED_SHADES[] = {
    {{192, 192, 192}, {192, 192, 192}, {192, 192, 192}},
    {{192, 192, 192}, {192, 192, 192}, {192, 192, 192}},
    {{139, 46, 46}, {163, 54, 54}, {192, 64, 64}},
    {{192, 64, 64}, {201, 95, 95}, {226, 95, 95}},
    {{202, 202, 0}, {224, 224, 0}, {255, 255, 128}},
    {{224, 224, 0}, {255, 255, 128}, {255, 255, 166}},
    {{0, 204, 0}, {0, 224, 0}, {0, 255, 0}},
    {{0, 224, 0}, {0, 255, 0}, {111, 255, 111}},
};

inline constexpr LedRgb LED_RIM{128, 128, 128};

static_assert(std::size(LED_DISC) == LED_IMAGE_SIZE, "the strip's images are as tall as the disc");
static_assert(std::size(LED_SHADES) == LED_IMAGE_COUNT, "one set of shades for each image of the strip");

// Whether pixel (x, y) of an image, 0 <= x, y < LED_IMAGE_SIZE, lies on the disc.
inline bool OnLedDisc(int x, int y)
{
    return LED_DISC[y][x] != ' ';
}

// The colour of pixel (x, y) of an image on the disc; the background's elsewhere.
inline LedRgb LedPixel(int image, int x, int y, LedRgb background)
{
    switch (LED_DISC[y][x]) {
    case 'R': return LED_RIM;
    case 'a': return LED_SHADES[image].a;
    case 'b': return LED_SHADES[image].b;
    case 'c': return LED_SHADES[image].c;
    default: return background;
    }
}

}  // namespace voltrace
