// SPDX-License-Identifier: MIT
// The status light's strip as the program's resources hold it, and its images as the image
// list draws them: the resource script's numbers and the bitmaps must match the strip that
// res/resources.h defines.

#include "tests/support/led_strip_pattern.h"
#include "windows/controls/gdi_paint.h"
#include "windows/controls/led_images.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace voltrace {
namespace {

COLORREF ToRef(LedRgb colour)
{
    return RGB(colour.red, colour.green, colour.blue);
}

// A 32-bit memory picture of the given size, filled with one colour.
class CMemoryPicture {
public:
    CMemoryPicture(int width, int height, COLORREF fill) : m_width(width)
    {
        HDC screen = ::GetDC(nullptr);
        m_dc = ::CreateCompatibleDC(screen);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        m_bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        ::ReleaseDC(nullptr, screen);
        m_previous = ::SelectObject(m_dc, m_bitmap);
        FillOpaque(m_dc, RECT{0, 0, width, height}, fill);
    }
    ~CMemoryPicture()
    {
        ::SelectObject(m_dc, m_previous);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    CMemoryPicture(const CMemoryPicture&) = delete;
    CMemoryPicture& operator=(const CMemoryPicture&) = delete;

    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        const std::uint32_t pixel = static_cast<const std::uint32_t*>(m_bits)[y * m_width + x];
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }

private:
    int m_width;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    void* m_bits = nullptr;
};

TEST(LedStrip, TheModulesStripAndMaskAreBitmapsOfTheStripsSize)
{
    for (const int id : {IDB_LED_IMAGES, IDB_LED_MASK}) {
        HBITMAP bitmap = ::LoadBitmapW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
        ASSERT_NE(bitmap, nullptr) << "no bitmap " << id << " in the resources";
        BITMAP facts{};
        ASSERT_NE(::GetObjectW(bitmap, sizeof(facts), &facts), 0) << id;
        EXPECT_EQ(facts.bmWidth, LED_STRIP_WIDTH) << id;
        EXPECT_EQ(facts.bmHeight, LED_IMAGE_SIZE) << id;
        ::DeleteObject(bitmap);
    }
}

TEST(LedStrip, EachImageDrawsItsOwnDiscAndLeavesTheBackgroundAroundIt)
{
    CLedImages images;
    ASSERT_TRUE(images.Create(::GetModuleHandleW(nullptr)));
    // A colour that no image holds, and a margin around the square that must stay as it is.
    const LedRgb background{1, 2, 3};
    constexpr int margin = 3;
    for (int image = 0; image < LED_IMAGE_COUNT; ++image) {
        const int side = LED_IMAGE_SIZE + 2 * margin;
        const CMemoryPicture picture(side, side, ToRef(background));
        images.Draw(picture.Dc(), margin, margin, image);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int ix = x - margin;
                const int iy = y - margin;
                const bool inSquare = ix >= 0 && ix < LED_IMAGE_SIZE && iy >= 0 && iy < LED_IMAGE_SIZE;
                const COLORREF expected =
                    inSquare ? ToRef(LedPixel(image, ix, iy, background)) : ToRef(background);
                ASSERT_EQ(picture.At(x, y), expected) << "image " << image << ", pixel " << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace voltrace
