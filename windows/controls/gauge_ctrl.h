// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

namespace voltrace {

// The battery gauge: the template's bordered vertical progress bar, painted as one solid
// bar rising from the bottom in the colour of its colour state over a light trough.
// Range and position stay the progress control's own.
class CGaugeCtrl {
public:
    CGaugeCtrl();
    ~CGaugeCtrl();
    CGaugeCtrl(const CGaugeCtrl&) = delete;
    CGaugeCtrl& operator=(const CGaugeCtrl&) = delete;

    // Binds the control: its paint is this class's from now on.
    void Attach(HWND control);
    HWND Hwnd() const { return m_hWnd; }

    // Stores a new colour state and repaints without erasing; the same state again does nothing.
    void SetColorState(int state);

    // Paints the gauge into a context whose origin is the control's client origin: the
    // border where the system draws none around the control, the bar inside it, and the
    // trough (the window colour) above the bar. Used for the screen and the printer.
    void Paint(HDC dc) const;

    // Whether the control has no non-client border of its own (some progress controls
    // take the border style away), so that its paint draws the template's border.
    bool DrawsOwnBorder() const;

    int m_colorState;

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);
    HWND m_hWnd = nullptr;
};

}  // namespace voltrace
