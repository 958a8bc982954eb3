// SPDX-License-Identifier: MIT
#pragma once

#include <array>

namespace voltrace {

// Numbers of the program's icon and bitmaps. Each front-end turns the image sources under
// res/images/ (icon128*.{svg,xpm}, bitmap<number>.xpm) into resources of its own kind.
inline constexpr int IDI_VOLTRACE = 128;
inline constexpr int IDB_LED_ANCHOR = 133;
inline constexpr int IDB_TICK_MARK = 135;
inline constexpr int IDB_LED_IMAGES = 141;
inline constexpr int IDB_LED_MASK = 142;
inline constexpr int IDB_LEGEND_CHARGE = 143;
inline constexpr int IDB_LEGEND_DISCHARGE = 144;
inline constexpr int IDB_LEGEND_PROJECTED = 145;

// The status light's strip: bitmap IDB_LED_IMAGES holds LED_IMAGE_COUNT square images of
// LED_IMAGE_SIZE pixels side by side, image 0 leftmost, and bitmap IDB_LED_MASK is its
// mask, black where each image's disc is.
inline constexpr int LED_IMAGE_COUNT = 8;
inline constexpr int LED_IMAGE_SIZE = 10;
inline constexpr int LED_STRIP_WIDTH = LED_IMAGE_COUNT * LED_IMAGE_SIZE;

// The string table. Its texts describe menu commands; no window shows them.
struct StringTableEntry {
    int id;
    const char* text;
};

inline constexpr std::array<StringTableEntry, 4> STRING_TABLE{{
    {32773, "Print this window."},
    {32774, "Clear Plot Data"},
    {32775, "Display Application Notes"},
    {32776, "Hide application window in system tray"},
}};

}  // namespace voltrace
