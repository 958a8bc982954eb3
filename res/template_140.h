// SPDX-License-Identifier: MIT
#pragma once

#include "res/dialog_template.h"
#include "res/resources.h"

#include <array>

namespace voltrace {

// The Notes dialog with the plot legend; the legend bitmaps show at their own 24 x 2 size.
inline constexpr std::array<ControlTemplate, 14> TEMPLATE_140_CONTROLS = {{
    {-1, ControlKind::StaticText, "Discharge Data", TextAlign::Left, false, false, 41, 28, 57, 8, 0},
    {-1, ControlKind::StaticText, "Charge Data", TextAlign::Left, false, false, 41, 20, 57, 8, 0},
    {1, ControlKind::DefaultPushButton, "Dismiss", TextAlign::Center, false, true, 134, 118, 50, 14, 0},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 16, 23, 16, 1, IDB_LEGEND_CHARGE},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 16, 31, 16, 1, IDB_LEGEND_DISCHARGE},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 16, 40, 16, 1, IDB_LEGEND_PROJECTED},
    {-1, ControlKind::StaticText, "Projected Data", TextAlign::Left, false, false, 41, 36, 57, 8, 0},
    {-1, ControlKind::GroupBox, " Plot Legend ", TextAlign::Left, false, false, 7, 7, 177, 43, 0},
    {-1, ControlKind::StaticText, " Darker color\r\n indicates older\r\n data", TextAlign::Left, false, false,
     123, 20, 55, 26, 0},
    {-1, ControlKind::StaticText,
     "These are the values reported by the battery's charging system.  Accuracy varies depending on your "
     "system.",
     TextAlign::Left, false, false, 14, 67, 164, 24, 0},
    {-1, ControlKind::GroupBox, " Battery Life ", TextAlign::Left, false, false, 7, 55, 177, 42, 0},
    {-1, ControlKind::EtchedVerticalLine, "", TextAlign::Left, false, false, 114, 16, 1, 30, 0},
    {-1, ControlKind::GroupBox, " Keep Awake", TextAlign::Left, false, false, 7, 101, 120, 43, 0},
    {-1, ControlKind::StaticText,
     "If checked, the computer is periodically reminded not to shutdown or hibernate", TextAlign::Left, false,
     false, 15, 114, 104, 27, 0},
}};

// The controls keep a margin of 7 units: the upper group boxes and the button end at x 184 of 191,
// and the lowest box ends at y 144 of 151. That box is only 120 wide, ending at 127, which leaves
// room for the button at 134. Legend bitmaps and texts belong together by position, not by their
// order in the array: "Discharge Data" is the first row and covers y 28 to 36, and its bitmap at y
// 31 is the fifth. Move a text and its bitmap together, or the legend names the wrong colour.
inline constexpr DialogTemplate TEMPLATE_140 = {
    140, 0, 0, 191, 151, "Notes", 8, "MS Sans Serif", 0, TEMPLATE_140_CONTROLS,
};

}  // namespace voltrace
