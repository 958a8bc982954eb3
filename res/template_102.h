// SPDX-License-Identifier: MIT
#pragma once

#include "res/dialog_template.h"
#include "res/resources.h"

#include <array>

namespace voltrace {

// The main window: template 102 and its menu bar, menu 138.

inline constexpr int IDD_MONITOR_DIALOG = 102;
// TEMPLATE_102 carries only this number as its menuId; nothing in the template points to the
// MENU_138 tables themselves.
inline constexpr int IDR_MONITOR_MENU = 138;

// Control numbers.
inline constexpr int IDC_DEFAULT_BUTTON = 1001;
// Shares y 146 with two captions. "Power Source:" at x 7 takes this control at 62 as the nearest
// numbered one to its right, while "Battery Life Remaining:" at 119 passes it by and takes 199.
inline constexpr int IDC_POWER_SOURCE_TEXT = 1002;
inline constexpr int IDC_BATTERY_FLAG_TEXT = 1003;
// Has no caption ending in a colon on its row, so LabelControlsByCaptions gives it no label.
inline constexpr int IDC_PERCENT_TEXT = 1004;
inline constexpr int IDC_LIFE_REMAINING_TEXT = 1005;
inline constexpr int IDC_LIFE_EXPECTED_TEXT = 1006;
// Has the plot's top 7 and height 98, so the two stand level side by side.
inline constexpr int IDC_GAUGE = 1007;
// Sits at y 161, one unit below the "Battery Flag:" row. At 160 its x of 50 would be nearer to
// that caption than the value text at 62, and the caption would label this hidden control instead.
inline constexpr int IDC_LED_ANCHOR = 1009;
inline constexpr int IDC_PLOT = 1010;
// LabelControlsByCaptions fetches this control through KeepAwakeCheck() and the other numbered
// ones through Item().
inline constexpr int IDC_KEEP_AWAKE = 1017;

// Menu commands.
inline constexpr int ID_HELP_ABOUT = 32771;
inline constexpr int ID_PRINT_WINDOW = 32773;
inline constexpr int ID_PLOT_CLEAR = 32774;
inline constexpr int ID_HELP_NOTES = 32775;
inline constexpr int ID_WINDOW_HIDE = 32777;

// The system menu's "Minimize to System Tray" item.
inline constexpr int IDM_MINIMIZE_TO_TRAY = 32;

// Keep the size equal to the number of rows: a surplus row does not compile, and a missing one
// leaves a zeroed entry with a null text. Captions pair with their controls by an exactly equal y,
// so move both together.
inline constexpr std::array<ControlTemplate, 29> TEMPLATE_102_CONTROLS{{
    {IDC_DEFAULT_BUTTON, ControlKind::DefaultPushButton, "x", TextAlign::Center, true, true, 41, 105, 8, 10,
     0},
    {-1, ControlKind::StaticText, "Power Source:", TextAlign::Left, false, false, 7, 146, 48, 8, 0},
    {IDC_POWER_SOURCE_TEXT, ControlKind::StaticText, "...", TextAlign::Left, false, false, 62, 146, 53, 8, 0},
    {-1, ControlKind::StaticText, "Battery Flag:", TextAlign::Left, false, false, 7, 160, 40, 8, 0},
    {IDC_BATTERY_FLAG_TEXT, ControlKind::StaticText, "...", TextAlign::Left, false, false, 62, 160, 53, 8, 0},
    {IDC_PERCENT_TEXT, ControlKind::StaticText, "...", TextAlign::Left, false, false, 7, 106, 21, 8, 0},
    {-1, ControlKind::StaticText, "Battery Life Remaining:", TextAlign::Left, false, false, 119, 146, 79, 8,
     0},
    {IDC_LIFE_REMAINING_TEXT, ControlKind::StaticText, "...", TextAlign::Right, false, false, 199, 146, 43, 8,
     0},
    {-1, ControlKind::StaticText, "Expected Battery Life:", TextAlign::Left, false, false, 119, 160, 74, 8,
     0},
    {IDC_LIFE_EXPECTED_TEXT, ControlKind::StaticText, "...", TextAlign::Right, false, false, 199, 160, 43, 8,
     0},
    {IDC_GAUGE, ControlKind::ProgressBar, "Progress1", TextAlign::Left, false, false, 7, 7, 11, 98, 0},
    {IDC_LED_ANCHOR, ControlKind::StaticBitmap, "", TextAlign::Left, true, false, 50, 161, 7, 6,
     IDB_LED_ANCHOR},
    {IDC_PLOT, ControlKind::OwnerDrawButton, "", TextAlign::Center, false, true, 30, 7, 212, 98, 0},
    {-1, ControlKind::StaticText, "0", TextAlign::Left, false, false, 29, 106, 8, 8, 0},
    {-1, ControlKind::StaticText, "1", TextAlign::Center, false, false, 80, 106, 8, 8, 0},
    {-1, ControlKind::StaticText, "2", TextAlign::Center, false, false, 130, 106, 8, 8, 0},
    {-1, ControlKind::StaticText, "3", TextAlign::Center, false, false, 181, 106, 8, 8, 0},
    {-1, ControlKind::StaticText, "4", TextAlign::Right, false, false, 234, 106, 8, 8, 0},
    {-1, ControlKind::StaticText, "Time in Hours", TextAlign::Center, false, false, 101, 117, 65, 8, 0},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 56, 107, 2, 1, IDB_TICK_MARK},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 108, 107, 2, 1, IDB_TICK_MARK},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 160, 107, 2, 1, IDB_TICK_MARK},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 212, 107, 2, 1, IDB_TICK_MARK},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 57, 3, 2, 1, IDB_TICK_MARK},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 108, 3, 2, 1, IDB_TICK_MARK},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 160, 3, 2, 1, IDB_TICK_MARK},
    {-1, ControlKind::StaticBitmap, "", TextAlign::Left, false, false, 212, 3, 2, 1, IDB_TICK_MARK},
    {IDC_KEEP_AWAKE, ControlKind::CheckBox, "", TextAlign::Left, false, true, 62, 132, 16, 8, 0},
    {-1, ControlKind::StaticText, "Keep Awake:", TextAlign::Left, false, false, 7, 132, 43, 8, 0},
}};

// The span refers to the array above, which has static storage and so outlives every use of the
// template.
inline constexpr DialogTemplate TEMPLATE_102{
    IDD_MONITOR_DIALOG,   0, 0, 249, 175, "Tavelin Voltrace Version 1.14", 8, "Tahoma", IDR_MONITOR_MENU,
    TEMPLATE_102_CONTROLS};

inline constexpr std::array<MenuItemTemplate, 1> MENU_138_PLOT{{{ID_PLOT_CLEAR, "&Clear"}}};
inline constexpr std::array<MenuItemTemplate, 1> MENU_138_PRINT{{{ID_PRINT_WINDOW, "Print &Window"}}};
inline constexpr std::array<MenuItemTemplate, 1> MENU_138_WINDOW{{{ID_WINDOW_HIDE, "&Hide"}}};
inline constexpr std::array<MenuItemTemplate, 2> MENU_138_HELP{{
    {ID_HELP_NOTES, "&Notes"},
    {ID_HELP_ABOUT, "&About"},
}};

// Each pop-up views its item array above, so those arrays must come first. The mnemonics t, P, W
// and H differ, so each letter opens one menu.
inline constexpr std::array<MenuPopupTemplate, 4> MENU_138{{
    {"Plo&t", MENU_138_PLOT},
    {"&Print", MENU_138_PRINT},
    {"&Window", MENU_138_WINDOW},
    {"&Help", MENU_138_HELP},
}};

// Finds a control of a template by its number; nullptr when it has none.
constexpr const ControlTemplate* FindControl(const DialogTemplate& dialog, int id)
{
    for (const ControlTemplate& control : dialog.controls) {
        // The first match wins. Unnumbered controls share -1, so asking for -1 returns the "Power
        // Source:" caption, not nullptr.
        if (control.id == id) {
            // Points into the array behind the span, so it stays valid even after the
            // DialogTemplate passed in is gone.
            return &control;
        }
    }
    // Reached for 1008, for example, which no row uses; check the result before using it.
    return nullptr;
}

}  // namespace voltrace
