// SPDX-License-Identifier: MIT
#pragma once

#include <QBackingStore>
#include <QImage>
#include <QWidget>
#include <qpa/qplatformbackingstore.h>

namespace voltrace {

// What a shown widget's window last put on the screen, in the screen's own pixels: the
// picture the window's backing store keeps, which a fresh render (grab) would not show.
// The offscreen platform puts nothing else on its screen.
inline QImage ScreenFrame(const QWidget& widget)
{
    return widget.backingStore()->handle()->toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace voltrace
