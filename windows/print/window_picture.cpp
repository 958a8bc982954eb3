// SPDX-License-Identifier: MIT
#include "windows/print/window_picture.h"

#include <string>

namespace voltrace {

namespace {

// Draws a window's likeness into a given device context with plain GDI calls.
// PaintWindowWithChildren paints the frame, caption and menu first, fills the client area and then
// enumerates the child windows. PaintOneChild handles one child per call: it clips to the child,
// moves the context's origin to the child's corner and offers it to the caller's painter, falling
// back to PaintGenericChild when that returns false. Later steps paint over earlier ones, so their
// order matters, and the client offset that PaintFrame returns places everything inside the frame.
void Fill(HDC dc, const RECT& rect, COLORREF color)
{
    ::SetBkColor(dc, color);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// A rectangle's edges, one pixel wide: top and left in one colour, right and bottom in another.
void Edges(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left strips stop one pixel short, so the two shared corners take the
    // bottom-right colour. For {0, 0, 100, 50} the top strip covers x 0 to 98, the left strip y 0
    // to 48, and the right strip is column 99 at full height.
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

std::wstring WindowText(HWND window)
{
    const int length = ::GetWindowTextLengthW(window);
    // One unit more than the length leaves room for the terminator that GetWindowTextW writes. The
    // later resize keeps just the characters really copied, so an untitled window or a failed read
    // gives an empty string.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// Copies a bitmap stretched into dest (logical units).
void StretchBitmap(HDC dc, HBITMAP image, const RECT& dest)
{
    // GetObject supplies the bitmap's own size, so the whole image is the source whatever the size
    // of dest.
    BITMAP info{};
    ::GetObjectW(image, sizeof(info), &info);
    HDC source = ::CreateCompatibleDC(nullptr);
    // A bitmap can be selected into one context at a time; putting the previous object back
    // releases the caller's image before the context is deleted.
    HGDIOBJ previous = ::SelectObject(source, image);
    ::StretchBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source, 0, 0,
                 info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(source, previous);
    ::DeleteDC(source);
}

// Draws an icon or a bitmap stretched into dest. An icon is first drawn at its own size
// over the background colour in memory: printer drivers handle plain bitmaps well, icon
// masks under a scaling mapping not always (Wine's PostScript driver never returns).
void DrawImage(HDC dc, HANDLE image, bool icon, const RECT& dest, COLORREF background)
{
    // A control or window without an image ends here, and its place keeps the background already
    // painted.
    if (image == nullptr) {
        return;
    }
    if (!icon) {
        StretchBitmap(dc, static_cast<HBITMAP>(image), dest);
        return;
    }
    // The memory bitmap has dest's logical size. DrawIconEx fits the icon to it, and any scaling
    // to printer dots happens in the final StretchBitmap through the mapping of dc.
    const int width = dest.right - dest.left;
    const int height = dest.bottom - dest.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // Made from the screen's context, not the memory one: a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with it would lose the icon's colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    Fill(memory, RECT{0, 0, width, height}, background);
    ::DrawIconEx(memory, 0, 0, static_cast<HICON>(image), width, height, 0, nullptr, DI_NORMAL);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    // The bitmap was deselected above, which this call depends on because it selects the same
    // bitmap into a context of its own.
    StretchBitmap(dc, bitmap, dest);
    ::DeleteObject(bitmap);
}

// The frame (a raised double edge), the caption bar with its icon and title, and the
// menu bar with its items' texts. Returns the client area's offset from the window's corner.
POINT PaintFrame(HDC dc, HWND window, const RECT& windowRect)
{
    const int width = windowRect.right - windowRect.left;
    const int height = windowRect.bottom - windowRect.top;
    POINT client{0, 0};
    ::ClientToScreen(window, &client);
    // The client corner in screen coordinates minus the window's corner gives the offset: a window
    // at 100,100 whose client area starts at 103,145 gives 3,45.
    client.x -= windowRect.left;
    client.y -= windowRect.top;

    const RECT all{0, 0, width, height};
    // This fill is also the menu bar's background, since the menu texts below are drawn
    // transparently with no fill of their own.
    Fill(dc, all, ::GetSysColor(COLOR_BTNFACE));
    Edges(dc, all, ::GetSysColor(COLOR_3DLIGHT), ::GetSysColor(COLOR_3DDKSHADOW));
    const RECT inner{1, 1, width - 1, height - 1};
    Edges(dc, inner, ::GetSysColor(COLOR_3DHILIGHT), ::GetSysColor(COLOR_3DSHADOW));

    // The client area's left offset is taken as the frame's thickness, and it places the caption
    // at the top and right as well.
    const int border = client.x;
    const int captionHeight = ::GetSystemMetrics(SM_CYCAPTION);
    // The bar is one row shorter than SM_CYCAPTION: with a border of 3 and a caption height of 23
    // it runs from y 3 up to 25, which is 22 rows.
    const RECT caption{border, border, width - border, border + captionHeight - 1};
    Fill(dc, caption, ::GetSysColor(COLOR_ACTIVECAPTION));

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);

    const int iconSize = ::GetSystemMetrics(SM_CXSMICON);
    auto* icon = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    // Centres the icon in the bar's rows: 22 rows and a 16-pixel icon leave 6, so it starts 3 rows
    // down. If the window returns no icon, DrawImage draws nothing and the title keeps its
    // position.
    const int iconTop = caption.top + (captionHeight - 1 - iconSize) / 2;
    DrawImage(dc, icon, true,
              RECT{caption.left + 2, iconTop, caption.left + 2 + iconSize, iconTop + iconSize},
              ::GetSysColor(COLOR_ACTIVECAPTION));

    HFONT captionFont = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    HGDIOBJ previousFont = ::SelectObject(dc, captionFont);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_CAPTIONTEXT));
    // The title starts four pixels after the icon, which itself sits two pixels inside the bar; a
    // title too long for the rest ends in an ellipsis.
    RECT title{caption.left + iconSize + 6, caption.top, caption.right - 2, caption.bottom};
    const std::wstring text = WindowText(window);
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &title,
                DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(dc, previousFont);
    ::DeleteObject(captionFont);

    if (HMENU menu = ::GetMenu(window)) {
        HFONT menuFont = ::CreateFontIndirectW(&metrics.lfMenuFont);
        previousFont = ::SelectObject(dc, menuFont);
        ::SetTextColor(dc, ::GetSysColor(COLOR_MENUTEXT));
        const int count = ::GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            RECT item{};
            // The item's rectangle comes in screen coordinates, hence the shift by the window's
            // corner below. An item without a rectangle is skipped and the others are still drawn.
            if (!::GetMenuItemRect(window, menu, static_cast<UINT>(i), &item)) {
                continue;
            }
            ::OffsetRect(&item, -windowRect.left, -windowRect.top);
            // Room for 63 characters and the terminator; a longer label is cut. DT_NOPREFIX is
            // absent from the draw call, so an ampersand underlines the next letter, whereas the
            // title shows it literally.
            wchar_t label[64] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), label, 64, MF_BYPOSITION);
            ::DrawTextW(dc, label, -1, &item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        ::SelectObject(dc, previousFont);
        ::DeleteObject(menuFont);
    }
    return client;
}

// Statics, buttons, check boxes and group boxes as the system draws them, from their
// text, style and state.
void PaintGenericChild(HDC dc, HWND child, const RECT& rect)
{
    wchar_t className[32] = {};
    ::GetClassNameW(child, className, 32);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
    const std::wstring text = WindowText(child);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0));
    // A null answer to WM_GETFONT means the control uses the system font; the stock GUI font
    // stands in for it here. Neither font is deleted, as this function created neither.
    HGDIOBJ previousFont = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(::IsWindowEnabled(child) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));

    // Class names are compared without regard to case. A child of another class gets no drawing
    // here, so it needs a ChildPainter to appear in the picture.
    if (::lstrcmpiW(className, L"Static") == 0) {
        const DWORD type = style & SS_TYPEMASK;
        if (type == SS_BITMAP || type == SS_ICON) {
            const bool icon = type == SS_ICON;
            // The handle still belongs to the control, so it is drawn and not deleted.
            HANDLE image = reinterpret_cast<HANDLE>(
                ::SendMessageW(child, STM_GETIMAGE, icon ? IMAGE_ICON : IMAGE_BITMAP, 0));
            DrawImage(dc, image, icon, rect, ::GetSysColor(COLOR_BTNFACE));
        } else if (type == SS_ETCHEDVERT) {
            // A dark column beside a light one makes the etched line; it is two pixels wide
            // whatever the control's width.
            Fill(dc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom}, ::GetSysColor(COLOR_3DSHADOW));
            Fill(dc, RECT{rect.left + 1, rect.top, rect.left + 2, rect.bottom},
                 ::GetSysColor(COLOR_3DHILIGHT));
        } else {
            UINT format = DT_WORDBREAK | DT_NOPREFIX;
            // Static types other than centre and right are drawn as left-aligned, wrapped text.
            format |= type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
            RECT box = rect;
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
        }
    } else if (::lstrcmpiW(className, L"Button") == 0) {
        const DWORD type = style & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
            const int box = ::GetSystemMetrics(SM_CYMENUCHECK);
            // Centres the square mark vertically: a 13-pixel box in a control 20 pixels high
            // starts 3 pixels down.
            const int top = rect.top + (rect.bottom - rect.top - box) / 2;
            RECT mark{rect.left, top, rect.left + box, top + box};
            UINT state = DFCS_BUTTONCHECK;
            if (::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                state |= DFCS_CHECKED;
            }
            ::DrawFrameControl(dc, &mark, DFC_BUTTON, state);
            RECT label{mark.right + 4, rect.top, rect.right, rect.bottom};
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_VCENTER | DT_SINGLELINE);
        } else if (type == BS_GROUPBOX) {
            // The height of an "X" stands for one text line, so the frame is placed the same way
            // when the caption is empty.
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, L"X", 1, &extent);
            // The frame's top line runs through the middle of the caption: with text 16 pixels
            // high it lies 8 pixels below the control's top.
            const int lineY = rect.top + extent.cy / 2;
            RECT frame{rect.left, lineY, rect.right, rect.bottom};
            ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
            SIZE textSize{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &textSize);
            // Blanks the frame line behind the caption, and must follow DrawEdge for that reason.
            // An empty caption gives a gap of zero width, so the line stays whole.
            const RECT gap{rect.left + 8, rect.top, rect.left + 8 + textSize.cx, rect.top + extent.cy};
            Fill(dc, gap, ::GetSysColor(COLOR_BTNFACE));
            ::SetBkMode(dc, TRANSPARENT);
            RECT label = gap;
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_LEFT | DT_SINGLELINE);
        } else {
            // Button types not matched above, owner-drawn ones included, are shown as raised push
            // buttons with a centred label.
            RECT face = rect;
            ::DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH);
            ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &face,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    ::SelectObject(dc, previousFont);
}

// Carries the picture's state through EnumChildWindows' single LPARAM. It holds a pointer to the
// caller's painter, which is enough because the enumeration finishes before
// PaintWindowWithChildren returns.
struct PictureContext {
    HDC dc;
    HWND window;
    POINT clientOffset;
    const ChildPainter* paintChild;
};

BOOL CALLBACK PaintOneChild(HWND child, LPARAM context)
{
    const auto& picture = *reinterpret_cast<const PictureContext*>(context);
    // EnumChildWindows also visits children of children; just the visible direct ones are painted.
    // TRUE continues the enumeration, so a skipped child does not end it.
    if (::GetParent(child) != picture.window || !::IsWindowVisible(child)) {
        return TRUE;
    }
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, picture.window, reinterpret_cast<POINT*>(&rect), 2);
    // The rectangle is now relative to the client area; adding the offset makes it relative to the
    // window's corner, so a child at 10,20 with an offset of 3,45 lands at 13,65.
    const int x = rect.left + picture.clientOffset.x;
    const int y = rect.top + picture.clientOffset.y;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;

    // The matching RestoreDC undoes the clip, the origin and whatever attributes a child painter
    // leaves changed, so one child cannot affect the next.
    const int saved = ::SaveDC(picture.dc);
    ::IntersectClipRect(picture.dc, x, y, x + width, y + height);
    POINT origin{};
    ::GetWindowOrgEx(picture.dc, &origin);
    // A bordered control: its one-pixel frame in the window-frame colour, its client inside.
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
    // Subtracting the position from the current window origin makes the child's 0,0 fall on its
    // corner: from origin 0, a child at x 13 gets origin -13, or -14 when a border moves the
    // client in by one.
    int inset = 0;
    if ((style & WS_BORDER) != 0) {
        Edges(picture.dc, RECT{x, y, x + width, y + height}, ::GetSysColor(COLOR_WINDOWFRAME),
              ::GetSysColor(COLOR_WINDOWFRAME));
        inset = 1;
    }
    ::SetWindowOrgEx(picture.dc, origin.x - x - inset, origin.y - y - inset, nullptr);
    if (!(*picture.paintChild)(child, picture.dc)) {
        // The generic paint gets the size inside the border: a bordered control 100 pixels wide
        // leaves 98.
        PaintGenericChild(picture.dc, child, RECT{0, 0, width - 2 * inset, height - 2 * inset});
    }
    ::RestoreDC(picture.dc, saved);
    return TRUE;
}

}  // namespace

void PaintWindowWithChildren(HDC dc, HWND window, const ChildPainter& paintChild)
{
    RECT windowRect{};
    ::GetWindowRect(window, &windowRect);
    const POINT client = PaintFrame(dc, window, windowRect);
    RECT clientRect{};
    ::GetClientRect(window, &clientRect);
    ::OffsetRect(&clientRect, client.x, client.y);
    // Comes before the enumeration, because it would wipe out children already drawn.
    Fill(dc, clientRect, ::GetSysColor(COLOR_BTNFACE));

    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    // Selected for the whole enumeration, so a child painter that selects no font of its own draws
    // with the dialog's.
    HGDIOBJ previousFont = ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    PictureContext context{dc, window, client, &paintChild};
    ::EnumChildWindows(window, PaintOneChild, reinterpret_cast<LPARAM>(&context));
    ::SelectObject(dc, previousFont);
}

}  // namespace voltrace
