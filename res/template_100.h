#pragma once

#include "dialog_template.h"

#include <array>

// The About dialog.
inline constexpr std::array<ControlTemplate, 4> kAboutControls = {{
    {-1, ControlKind::StaticIcon, "", TextAlign::Left, false, false, 11, 17, 20, 20, ":/images/icon128.svg"},
    {-1, ControlKind::StaticText, "Voltrace Version 1.14", TextAlign::Left, false, false, 47, 10, 119, 8, nullptr},
    {-1, ControlKind::StaticText, "(C) 2026 the Voltrace developers", TextAlign::Left, false, false,
     47, 25, 119, 8, nullptr},
    {1, ControlKind::DefaultPushButton, "Dismiss", TextAlign::Center, false, true, 70, 41, 50, 14, nullptr},
}};

inline constexpr DialogTemplate kAboutTemplate = {
    100, 0, 0, 191, 62, "Tavelin Voltrace", 8, "MS Sans Serif", 0, kAboutControls,
};
