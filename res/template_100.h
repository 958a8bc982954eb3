// SPDX-License-Identifier: MIT
#pragma once

#include "res/dialog_template.h"
#include "res/resources.h"

#include <array>

namespace voltrace {

// The About dialog.
inline constexpr std::array<ControlTemplate, 4> TEMPLATE_100_CONTROLS = {{
    {-1, ControlKind::StaticIcon, "", TextAlign::Left, false, false, 11, 17, 20, 20, IDI_VOLTRACE},
    {-1, ControlKind::StaticText, "Voltrace Version 1.14", TextAlign::Left, false, false, 47, 10, 119, 8, 0},
    {-1, ControlKind::StaticText, "(C) 2026 the Voltrace developers", TextAlign::Left, false, false, 47, 25,
     119, 8, 0},
    {1, ControlKind::DefaultPushButton, "Dismiss", TextAlign::Center, false, true, 70, 41, 50, 14, 0},
}};

// The braces fill the fields in declaration order: number 100, origin 0, 0, size 191 by 62, then
// caption, font and menu 0 for none. The controls member is a span over the array above, so the
// rows are not copied.
inline constexpr DialogTemplate TEMPLATE_100 = {
    100, 0, 0, 191, 62, "Tavelin Voltrace", 8, "MS Sans Serif", 0, TEMPLATE_100_CONTROLS,
};

}  // namespace voltrace
