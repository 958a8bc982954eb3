// SPDX-License-Identifier: MIT
#include "windows/controls/led_images.h"

namespace voltrace {

// Loads the LED strip and its mask into an image list and draws single images from it by index.
// Draw does nothing until Create has made the list, and the destructor frees whatever Create
// obtained, even if it failed halfway.
CLedImages::~CLedImages()
{
    if (m_ledImages != nullptr) {
        ::ImageList_Destroy(m_ledImages);
    }
    if (m_ledBitmap != nullptr) {
        ::DeleteObject(m_ledBitmap);
    }
    if (m_ledMask != nullptr) {
        ::DeleteObject(m_ledMask);
    }
}

bool CLedImages::Create(HINSTANCE module)
{
    m_ledBitmap = ::LoadBitmapW(module, MAKEINTRESOURCEW(IDB_LED_IMAGES));
    m_ledMask = ::LoadBitmapW(module, MAKEINTRESOURCEW(IDB_LED_MASK));
    // 24-bit colour keeps the bitmap's shades exact (a 16-bit list would round them).
    m_ledImages =
        ::ImageList_Create(LED_IMAGE_SIZE, LED_IMAGE_SIZE, ILC_COLOR24 | ILC_MASK, LED_IMAGE_COUNT, 0);
    // ImageList_Add returns the index of the first image added, 0 in this new list, or -1 on
    // failure.
    return m_ledBitmap != nullptr && m_ledMask != nullptr && m_ledImages != nullptr &&
           ::ImageList_Add(m_ledImages, m_ledBitmap, m_ledMask) == 0;
}

void CLedImages::Draw(HDC dc, int x, int y, int index) const
{
    if (m_ledImages != nullptr) {
        ::ImageList_Draw(m_ledImages, index, dc, x, y, ILD_NORMAL);
    }
}

}  // namespace voltrace
