// SPDX-License-Identifier: MIT
#include "windows/shell/dialog_builder.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace voltrace {

namespace {

// Predefined window classes as the dialog manager takes them in a template.
constexpr WORD CLASS_BUTTON = 0x0080;
constexpr WORD CLASS_STATIC = 0x0082;
constexpr WORD ORDINAL_MARK = 0xFFFF;

bool IsStatic(ControlKind kind)
{
    switch (kind) {
    case ControlKind::StaticText:
    case ControlKind::StaticBitmap:
    case ControlKind::StaticIcon:
    case ControlKind::EtchedVerticalLine: return true;
    default: return false;
    }
}

DWORD StaticTextAlignment(TextAlign align)
{
    switch (align) {
    case TextAlign::Center: return SS_CENTER;
    case TextAlign::Right: return SS_RIGHT;
    case TextAlign::Left: break;
    }
    return SS_LEFT;
}

RECT ChildRectInDialog(HWND dialog, HWND child)
{
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool IsLeftAlignedStaticText(HWND control)
{
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, static_cast<int>(std::size(className)));
    if (::lstrcmpiW(className, L"Static") != 0) {
        return false;
    }
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    return (style & SS_TYPEMASK) == SS_LEFT;
}

// The width and height of the control's text on one line, in the control's font.
SIZE SingleLineTextSize(HWND control)
{
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));

    HDC dc = ::GetDC(control);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    UINT format = DT_CALCRECT | DT_SINGLELINE | DT_LEFT;
    if ((style & SS_NOPREFIX) != 0) {
        format |= DT_NOPREFIX;
    }
    RECT bounds{0, 0, 0, 0};
    ::DrawTextW(dc, text.c_str(), length, &bounds, format);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    if (previous != nullptr) {
        ::SelectObject(dc, previous);
    }
    ::ReleaseDC(control, dc);
    return {bounds.right - bounds.left, std::max<LONG>(bounds.bottom - bounds.top, metrics.tmHeight)};
}

}  // namespace

DialogFrameStyle MainWindowStyle()
{
    return {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
            WS_EX_APPWINDOW};
}

DialogFrameStyle InfoDialogStyle()
{
    return {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0};
}

DWORD ControlStyle(const ControlTemplate& control)
{
    DWORD style = WS_CHILD;
    if (!control.hidden) {
        style |= WS_VISIBLE;
    }
    if (control.tabStop) {
        style |= WS_TABSTOP;
    }
    switch (control.kind) {
    case ControlKind::PushButton: style |= BS_PUSHBUTTON; break;
    case ControlKind::DefaultPushButton: style |= BS_DEFPUSHBUTTON; break;
    case ControlKind::StaticText: style |= StaticTextAlignment(control.align) | WS_GROUP; break;
    case ControlKind::StaticBitmap: style |= SS_BITMAP; break;
    case ControlKind::StaticIcon: style |= SS_ICON; break;
    case ControlKind::ProgressBar: style |= PBS_SMOOTH | PBS_VERTICAL | WS_BORDER; break;
    case ControlKind::OwnerDrawButton: style |= BS_OWNERDRAW | BS_FLAT; break;
    case ControlKind::CheckBox: style |= BS_AUTOCHECKBOX; break;
    case ControlKind::GroupBox: style |= BS_GROUPBOX; break;
    case ControlKind::EtchedVerticalLine: style |= SS_ETCHEDVERT; break;
    }
    return style;
}

CDialogTemplateBuffer::CDialogTemplateBuffer(const DialogTemplate& dialog, DialogFrameStyle frame)
{
    DoubleWord(frame.style);
    DoubleWord(frame.exStyle);
    Word(static_cast<WORD>(dialog.controls.size()));
    Word(static_cast<WORD>(dialog.x));
    Word(static_cast<WORD>(dialog.y));
    Word(static_cast<WORD>(dialog.cx));
    Word(static_cast<WORD>(dialog.cy));
    Word(0);  // no menu: it is attached at initialisation
    Word(0);  // the dialog class
    Text(dialog.caption);
    Word(static_cast<WORD>(dialog.pointSize));
    Text(dialog.fontFace);

    for (const ControlTemplate& control : dialog.controls) {
        AlignToDoubleWord();
        DoubleWord(ControlStyle(control));
        DoubleWord(0);
        Word(static_cast<WORD>(control.x));
        Word(static_cast<WORD>(control.y));
        Word(static_cast<WORD>(control.cx));
        Word(static_cast<WORD>(control.cy));
        Word(static_cast<WORD>(control.id));  // -1 gives 0xFFFF, the number of unnamed statics
        if (control.kind == ControlKind::ProgressBar) {
            Text(PROGRESS_CLASSA);
        } else {
            Word(ORDINAL_MARK);
            Word(IsStatic(control.kind) ? CLASS_STATIC : CLASS_BUTTON);
        }
        if ((control.kind == ControlKind::StaticBitmap || control.kind == ControlKind::StaticIcon) &&
            control.imageId != 0) {
            Word(ORDINAL_MARK);
            Word(static_cast<WORD>(control.imageId));
        } else {
            Text(control.text);
        }
        Word(0);  // no creation data
    }
}

void CDialogTemplateBuffer::DoubleWord(DWORD value)
{
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void CDialogTemplateBuffer::Text(const char* text)
{
    // The templates' texts are plain ASCII; each character is its own UTF-16 unit.
    for (const char* c = text; *c != '\0'; ++c) {
        Word(static_cast<unsigned char>(*c));
    }
    Word(0);
}

void CDialogTemplateBuffer::AlignToDoubleWord()
{
    if (m_words.size() % 2 != 0) {
        Word(0);
    }
}

HMENU BuildMenuBar(std::span<const MenuPopupTemplate> popups)
{
    HMENU bar = ::CreateMenu();
    for (const MenuPopupTemplate& popup : popups) {
        HMENU menu = ::CreatePopupMenu();
        for (const MenuItemTemplate& item : popup.items) {
            ::AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(item.command), item.text);
        }
        ::AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), popup.text);
    }
    return bar;
}

void WidenStaticsToFitText(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    RECT client{};
    ::GetClientRect(dialog, &client);
    for (HWND control : children) {
        if (!IsLeftAlignedStaticText(control)) {
            continue;
        }
        const RECT place = ChildRectInDialog(dialog, control);
        const SIZE text = SingleLineTextSize(control);
        const LONG height = place.bottom - place.top;
        // A static of several lines wraps on purpose; one whose text fits stays as it is.
        if (height >= 2 * text.cy || place.left + text.cx <= place.right) {
            continue;
        }
        LONG limit = client.right;
        for (HWND other : children) {
            if (other == control) {
                continue;
            }
            const RECT next = ChildRectInDialog(dialog, other);
            const bool sharesRows = next.top < place.bottom && place.top < next.bottom;
            if (sharesRows && next.right > place.left && next.left > place.left) {
                limit = std::min(limit, next.left);
            }
        }
        const LONG right = std::min(place.left + text.cx, limit);
        if (right > place.right) {
            ::SetWindowPos(control, nullptr, 0, 0, right - place.left, height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (place.left + text.cx > right) {
            // Still too narrow: one line cut at the control's edge shows more of the text
            // than a wrap, which leaves only what fits before the first break.
            const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
            ::SetWindowLongPtrW(control, GWL_STYLE,
                                (style & ~static_cast<DWORD>(SS_TYPEMASK)) | SS_LEFTNOWORDWRAP);
            ::InvalidateRect(control, nullptr, TRUE);
        }
    }
}

void AttachMenuKeepingClientSize(HWND dialog, HMENU menu)
{
    RECT client{};
    ::GetClientRect(dialog, &client);
    ::SetMenu(dialog, menu);
    RECT window = client;
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&window, style, TRUE, exStyle);
    ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wraps onto a second line takes more than AdjustWindowRectEx allows.
    RECT after{};
    ::GetClientRect(dialog, &after);
    const int missing = client.bottom - after.bottom;
    if (missing > 0) {
        ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left,
                       window.bottom - window.top + missing, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace voltrace
