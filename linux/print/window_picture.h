// SPDX-License-Identifier: MIT
#pragma once

#include <QPicture>

class QWidget;

namespace voltrace {

// Records a picture of window as vector drawing in window pixels: the frame and
// caption drawn by the program, the client area, then every visible child at its
// place, parents below children. Controls that can paint themselves for a printer
// (IPrintableControl) do so with printing set; standard widgets draw through their
// own paint code into a picture, which keeps their text and lines vector.
// The picture's top-left corner is (0, 0); its size is FramedWindowSize(window).
QPicture RecordWindowPicture(QWidget& window);

}  // namespace voltrace
