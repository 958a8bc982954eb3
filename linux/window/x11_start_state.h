// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace voltrace {

// Makes an X11 window's hints ask the window manager to map it normally rather than
// iconic. Qt asks for an iconic start when it minimises a window and leaves that in
// place when the window manager restores it, so a window hidden after such a restore
// would be mapped minimised the next time it is shown. Does nothing elsewhere, or
// before the window has its native window.
void ClearIconicStartHint(QWidget& window);

}  // namespace voltrace
