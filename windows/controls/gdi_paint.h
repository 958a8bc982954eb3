// SPDX-License-Identifier: MIT
#pragma once

// GDI helpers shared by the controls.

#include "core/plot_geometry.h"

#include <windows.h>

namespace voltrace {

inline COLORREF ToColorRef(RgbColor color)
{
    return RGB(color.red, color.green, color.blue);
}

inline RECT ToRect(const PixelRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

inline PixelRect ToPixelRect(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// An opaque fill of one colour: the background colour set, then ExtTextOut with
// ETO_OPAQUE and no text. The context keeps the fill colour as its background colour.
void FillOpaque(HDC dc, const RECT& rect, COLORREF color);

// The printing mark of a drawing context: set by the print command on the printer's
// context for as long as it draws into it; screen contexts never carry it.
void SetPrintingMark(HDC dc, bool printing);
bool HasPrintingMark(HDC dc);

}  // namespace voltrace
