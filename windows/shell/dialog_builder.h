// SPDX-License-Identifier: MIT
#pragma once

#include "res/dialog_template.h"

#include <windows.h>

#include <span>
#include <string>
#include <vector>

namespace voltrace {

// The window styles of a dialog built from a template.
struct DialogFrameStyle {
    DWORD style = 0;
    DWORD exStyle = 0;
};

// The main window: visible, with caption, system menu and minimise box, its own
// taskbar button, no maximise box and no sizing border.
DialogFrameStyle MainWindowStyle();
// About and Notes: caption, system menu, modal frame.
DialogFrameStyle InfoDialogStyle();

// The window style of one control of a template.
DWORD ControlStyle(const ControlTemplate& control);

// An in-memory dialog template (DLGTEMPLATE with its DLGITEMTEMPLATEs, DWORD-aligned)
// for DialogBoxIndirectParam and CreateDialogIndirectParam. The template's font is
// named, so the dialog manager converts the dialog units with that font's metrics.
// Bitmap and icon statics name their image by number, loaded from the module the
// dialog is created with. The menu is not part of it: see BuildMenuBar.
class CDialogTemplateBuffer {
public:
    CDialogTemplateBuffer(const DialogTemplate& dialog, DialogFrameStyle frame);
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }
    std::size_t SizeInBytes() const { return m_words.size() * sizeof(WORD); }

private:
    void Word(WORD value) { m_words.push_back(value); }
    void DoubleWord(DWORD value);
    void Text(const char* text);
    void AlignToDoubleWord();

    std::vector<WORD> m_words;
};

// The menu bar of a menu template, built with CreateMenu and AppendMenu.
HMENU BuildMenuBar(std::span<const MenuPopupTemplate> popups);

// Texts a static of a dialog shows later, besides the one it has now; a digit in them
// stands for any digit.
struct StaticTexts {
    int controlId;
    std::span<const std::string> texts;
};

// Lets each one-line left-aligned static text of a dialog show its whole text in the font
// the dialog got. A text measured wider than its control widens the control to its right,
// taking only as much as it lacks, from these in turn:
// - the free space up to the nearest control that shares any of its rows (hidden ones
//   too: their places may be drawn on), or the dialog's edge;
// - when that control is a right-aligned static text, the part on its left that the
//   widest text it shows (now or later, see laterTexts) never draws on;
// - when that control is any static (text or image), the free space beyond it, by moving
//   it right, never over a control on its own rows nor past the dialog's edge.
// No control ever covers another, and a text that fits changes nothing. Where all that is
// too little, the text is drawn on one line, cut at the control's edge.
void WidenStaticsToFitText(HWND dialog, std::span<const StaticTexts> laterTexts = {});

// Gives a dialog the menu bar and grows its window so that the client area keeps the
// size the template asks for: a dialog built without a menu in its template has a
// window rectangle computed without one.
void AttachMenuKeepingClientSize(HWND dialog, HMENU menu);

}  // namespace voltrace
