// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

namespace voltrace {

// A static control with its own text colour, background colour and background brush,
// taken from the system colours when it is constructed.
class CColorLabel {
public:
    CColorLabel();
    ~CColorLabel();
    CColorLabel(const CColorLabel&) = delete;
    CColorLabel& operator=(const CColorLabel&) = delete;

    void Attach(HWND control) { m_hWnd = control; }
    HWND Hwnd() const { return m_hWnd; }

    // The answer to the control-colour request for this label: sets the context's
    // background and text colours and gives the brush for its background.
    HBRUSH OnCtlColor(HDC dc) const;

    HBRUSH m_backBrush;
    COLORREF m_backColor;
    COLORREF m_textColor;

private:
    HWND m_hWnd = nullptr;
};

}  // namespace voltrace
