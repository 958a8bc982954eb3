// SPDX-License-Identifier: MIT
#include "windows/controls/gdi_paint.h"

namespace voltrace {

namespace {

// One print job at a time runs on the window's one thread, so one handle is the registry.
HDC s_printingDc = nullptr;

}  // namespace

void FillOpaque(HDC dc, const RECT& rect, COLORREF color)
{
    ::SetBkColor(dc, color);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

void SetPrintingMark(HDC dc, bool printing)
{
    if (printing) {
        s_printingDc = dc;
    } else if (s_printingDc == dc) {
        s_printingDc = nullptr;
    }
}

bool HasPrintingMark(HDC dc)
{
    return dc != nullptr && dc == s_printingDc;
}

}  // namespace voltrace
