// SPDX-License-Identifier: MIT
#pragma once

#include <span>

namespace voltrace {

// A dialog template kept as data: positions and sizes in dialog units of the
// template's font, converted to pixels when the dialog is built.
enum class ControlKind {
    PushButton,         // a push button
    DefaultPushButton,  // the button that takes Enter
    StaticText,         // a static text
    StaticBitmap,       // a static showing a bitmap at its own size
    StaticIcon,         // a static showing the program's icon
    ProgressBar,        // the battery gauge
    OwnerDrawButton,    // the profile plot
    CheckBox,           // an automatic check box
    GroupBox,           // a group box with a caption
    EtchedVerticalLine  // a vertical etched line
};

enum class TextAlign { Left, Center, Right };

struct ControlTemplate {
    int id;  // control number, -1 for none
    ControlKind kind;
    const char* text;  // caption or text, "" for none
    TextAlign align;
    bool hidden;
    bool tabStop;
    int x, y, cx, cy;  // dialog units
    int imageId;       // number of a bitmap or of the icon in the resources, 0 for none
};

struct DialogTemplate {
    int id;
    int x, y, cx, cy;  // dialog units
    const char* caption;
    int pointSize;
    const char* fontFace;
    int menuId;  // 0 for none
    std::span<const ControlTemplate> controls;
};

struct MenuItemTemplate {
    int command;       // 0 for a pop-up
    const char* text;  // with '&' before the mnemonic
};

struct MenuPopupTemplate {
    const char* text;
    std::span<const MenuItemTemplate> items;
};

}  // namespace voltrace
