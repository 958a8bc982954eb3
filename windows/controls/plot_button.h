// SPDX-License-Identifier: MIT
#pragma once

#include "core/hover_readout.h"
#include "core/profile_store.h"

#include <windows.h>

namespace voltrace {

// The profile plot: the owner-drawn button 1010. Paints both profiles of the store
// from the core's curve layout with GDI, and the hover readout over them.
class CPlotButton {
public:
    explicit CPlotButton(const CProfileStore& store);
    ~CPlotButton();
    CPlotButton(const CPlotButton&) = delete;
    CPlotButton& operator=(const CPlotButton&) = delete;

    // Binds the button: pointer moves and the leave notification come here from now on.
    void Attach(HWND button);
    HWND Hwnd() const { return m_hWnd; }

    // The owner-draw request (WM_DRAWITEM, handed on by the main window).
    void DrawItem(const DRAWITEMSTRUCT& item) const;
    // The whole picture into a context whose origin is the button's client origin; in
    // printing colours and pen widths when the context carries the printing mark.
    void Paint(HDC dc) const;

    // The 100-ms refresh: takes up the last pointer position and repaints when it changed.
    bool RefreshHover();
    // Whether the pointer is over the plot, so that its readout is drawn.
    bool HoverInside() const { return m_hover.PointerInside(); }

private:
    void DrawHover(HDC dc, bool labels) const;
    PixelRect ClientRect() const;
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR self);

    const CProfileStore& m_store;
    HWND m_hWnd = nullptr;
    CHoverState m_hover;  // the pointer between its messages and the refresh
};

}  // namespace voltrace
