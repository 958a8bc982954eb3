// SPDX-License-Identifier: MIT
#pragma once

#include "res/resources.h"

#include <windows.h>
#include <commctrl.h>

namespace voltrace {

// The status light's images: the strip of res/resources.h with its mask.
class CLedImages {
public:
    CLedImages() = default;
    ~CLedImages();
    CLedImages(const CLedImages&) = delete;
    CLedImages& operator=(const CLedImages&) = delete;

    // Loads both bitmaps from the module and builds the image list.
    bool Create(HINSTANCE module);
    // Draws image index with its top-left corner at (x, y); the mask keeps the
    // background around the disc.
    void Draw(HDC dc, int x, int y, int index) const;

private:
    HBITMAP m_ledBitmap = nullptr;
    HBITMAP m_ledMask = nullptr;
    HIMAGELIST m_ledImages = nullptr;
};

}  // namespace voltrace
