// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <functional>

namespace voltrace {

// Paints one child control into a context whose origin is the child's top-left corner;
// false when the child has no paint of its own and the generic one is to be used.
using ChildPainter = std::function<bool(HWND child, HDC dc)>;

// Paints a picture of a whole window into a context whose origin stands for the window's
// top-left corner, in the window's pixels: its frame, caption and menu bar, drawn here
// (the system's own drawing of them cannot be redirected into a printer's context), the
// client background, then every visible child, each through paintChild or, for statics,
// buttons, check boxes and group boxes, through the generic paint here. Text, lines and
// fills stay vector output on a printer; only bitmaps and icons are raster.
void PaintWindowWithChildren(HDC dc, HWND window, const ChildPainter& paintChild);

}  // namespace voltrace
