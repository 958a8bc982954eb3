// SPDX-License-Identifier: MIT
#pragma once

namespace voltrace {

// Whether a window manager places new windows: always on Wayland and other platforms
// with a compositor, on X11 when a window manager has announced itself on the root
// window (the freedesktop _NET_SUPPORTING_WM_CHECK). Without one, nothing would move
// a window from where it is mapped, so the program places its window itself.
bool WindowManagerPlacesWindows();

}  // namespace voltrace
