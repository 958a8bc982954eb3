// SPDX-License-Identifier: MIT
#include "windows/shell/dialog_builder.h"

#include "core/data_path_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace voltrace {

namespace {

// Predefined window classes as the dialog manager takes them in a template.
constexpr WORD CLASS_BUTTON = 0x0080;
constexpr WORD CLASS_STATIC = 0x0082;
// In a template this word announces that the next one is a number, a class or an image resource,
// where a string would otherwise stand.
constexpr WORD ORDINAL_MARK = 0xFFFF;

// Chooses between the two predefined classes. Progress bars are written by name before this is
// asked, so whatever is not a static counts as a button.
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

constexpr DWORD NOT_A_STATIC = ~DWORD{0};

// The SS_ type of a static control (text alignment, bitmap, icon...), NOT_A_STATIC for others.
DWORD StaticType(HWND control)
{
    wchar_t className[16] = {};
    ::GetClassNameW(control, className, static_cast<int>(std::size(className)));
    if (::lstrcmpiW(className, L"Static") != 0) {
        return NOT_A_STATIC;
    }
    return static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE)) & SS_TYPEMASK;
}

std::wstring WindowText(HWND control)
{
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A device context of a control with the control's font selected, for measuring its texts.
class CControlFontDc {
public:
    explicit CControlFontDc(HWND control) : m_control(control), m_dc(::GetDC(control))
    {
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
        m_previous = font != nullptr ? ::SelectObject(m_dc, font) : nullptr;
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
        m_format = DT_CALCRECT | DT_SINGLELINE | DT_LEFT | ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0);
    }
    ~CControlFontDc()
    {
        if (m_previous != nullptr) {
            ::SelectObject(m_dc, m_previous);
        }
        ::ReleaseDC(m_control, m_dc);
    }
    CControlFontDc(const CControlFontDc&) = delete;
    CControlFontDc& operator=(const CControlFontDc&) = delete;

    // The width and height of a text on one line, as the static draws it.
    SIZE TextSize(const std::wstring& text) const
    {
        RECT bounds{0, 0, 0, 0};
        ::DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &bounds, m_format);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(m_dc, &metrics);
        return {bounds.right - bounds.left, std::max<LONG>(bounds.bottom - bounds.top, metrics.tmHeight)};
    }

    // A text's width where each of its digits may be any digit: drawn as the widest one.
    LONG WidthForAnyDigits(std::wstring text) const
    {
        wchar_t widest = L'0';
        LONG widestWidth = 0;
        for (wchar_t digit = L'0'; digit <= L'9'; ++digit) {
            const LONG width = TextSize(std::wstring(1, digit)).cx;
            if (width > widestWidth) {
                widest = digit;
                widestWidth = width;
            }
        }
        std::replace_if(
            text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }, widest);
        return TextSize(text).cx;
    }

private:
    HWND m_control;
    HDC m_dc;
    HGDIOBJ m_previous = nullptr;
    UINT m_format;
};

// The widest a static's text may be drawn: its current text or any it is said to show later.
LONG WidestShownText(HWND control, std::span<const StaticTexts> laterTexts)
{
    const CControlFontDc dc(control);
    LONG widest = dc.TextSize(WindowText(control)).cx;
    for (const StaticTexts& later : laterTexts) {
        if (later.controlId == ::GetDlgCtrlID(control)) {
            for (const std::string& text : later.texts) {
                widest = std::max(widest, dc.WidthForAnyDigits(WideFromUtf8(text)));
            }
        }
    }
    return widest;
}

// The dialog's children with their places, kept up to date as the layout moves them.
struct PlacedControl {
    HWND hwnd;
    RECT place;
};

bool SharesRows(const RECT& a, const RECT& b)
{
    return a.top < b.bottom && b.top < a.bottom;
}

// The nearest control to the right of one that shares any of its rows, or none.
PlacedControl* NearestOnTheRight(std::vector<PlacedControl>& controls, const PlacedControl& of)
{
    PlacedControl* nearest = nullptr;
    for (PlacedControl& other : controls) {
        if (&other != &of && SharesRows(other.place, of.place) && other.place.left > of.place.left &&
            (nearest == nullptr || other.place.left < nearest->place.left)) {
            nearest = &other;
        }
    }
    return nearest;
}

// How far a control may reach to its right: the nearest control on its rows, or the edge.
LONG FreeRightEdge(std::vector<PlacedControl>& controls, const PlacedControl& of, LONG edge)
{
    const PlacedControl* nearest = NearestOnTheRight(controls, of);
    return nearest != nullptr ? std::min(edge, nearest->place.left) : edge;
}

void MoveControl(PlacedControl& control, const RECT& place)
{
    control.place = place;
    ::SetWindowPos(control.hwnd, nullptr, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes up to `lacking` pixels of room on the left of a static neighbour: first the part of
// a right-aligned text that its widest text leaves unused, then by moving the neighbour
// right into the free space beyond it. Buttons, the gauge and the plot keep their places.
void MakeRoomLeftOf(std::vector<PlacedControl>& controls, PlacedControl& neighbour, LONG lacking, LONG edge,
                    std::span<const StaticTexts> laterTexts)
{
    const DWORD type = StaticType(neighbour.hwnd);
    if (type == NOT_A_STATIC) {
        return;
    }
    RECT place = neighbour.place;
    if (type == SS_RIGHT) {
        const LONG unused = (place.right - place.left) - WidestShownText(neighbour.hwnd, laterTexts);
        place.left += std::clamp<LONG>(unused, 0, lacking);
    }
    const LONG beyond = FreeRightEdge(controls, neighbour, edge) - place.right;
    const LONG shift = std::clamp<LONG>(lacking - (place.left - neighbour.place.left), 0, beyond);
    place.left += shift;
    place.right += shift;
    if (place.left != neighbour.place.left || place.right != neighbour.place.right) {
        MoveControl(neighbour, place);
    }
}

}  // namespace

DialogFrameStyle MainWindowStyle()
{
    // DS_SETFONT is required in both frame styles: the buffer always writes a point size and a
    // font name, and without the flag the dialog manager would not expect them in the header.
    return {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
            WS_EX_APPWINDOW};
}

DialogFrameStyle InfoDialogStyle()
{
    return {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0};
}

DWORD ControlStyle(const ControlTemplate& control)
{
    // Starts from the bits common to child windows; the kind then adds its class's own style bits,
    // which have a meaning only for that class.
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
    // WS_GROUP makes each text start a new group, which ends the group of the controls before it.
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

// Writes the header and then one record per control, word by word. The format has no field names
// or offsets, so the order of these calls is the layout itself.
CDialogTemplateBuffer::CDialogTemplateBuffer(const DialogTemplate& dialog, DialogFrameStyle frame)
{
    DoubleWord(frame.style);
    DoubleWord(frame.exStyle);
    // Must equal the number of records the loop writes, as the dialog manager reads that many
    // items.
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
        // Each item has to start on a DWORD boundary, and the variable-length texts before it can
        // end on an odd word.
        AlignToDoubleWord();
        DoubleWord(ControlStyle(control));
        DoubleWord(0);
        Word(static_cast<WORD>(control.x));
        Word(static_cast<WORD>(control.y));
        Word(static_cast<WORD>(control.cx));
        Word(static_cast<WORD>(control.cy));
        Word(static_cast<WORD>(control.id));  // -1 gives 0xFFFF, the number of unnamed statics
        // The progress bar is a common control with no predefined number, so its class goes in by
        // name. The class must be registered before the dialog is created.
        if (control.kind == ControlKind::ProgressBar) {
            Text(PROGRESS_CLASSA);
        } else {
            Word(ORDINAL_MARK);
            Word(IsStatic(control.kind) ? CLASS_STATIC : CLASS_BUTTON);
        }
        // An image static with number 0 falls to the text branch, so the template then names no
        // image to load.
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

// Low word first, as a little-endian DWORD lies in memory: 0x50010002 is written as 0x0002,
// 0x5001.
void CDialogTemplateBuffer::DoubleWord(DWORD value)
{
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void CDialogTemplateBuffer::Text(const char* text)
{
    // The templates' texts are plain ASCII; each character is its own UTF-16 unit.
    for (const char* c = text; *c != '\0'; ++c) {
        // The cast to unsigned keeps a char above 127 from being sign-extended into a different
        // 16-bit value.
        Word(static_cast<unsigned char>(*c));
    }
    Word(0);
}

// Pads with one zero word when the count is odd: 21 words become 22, which is 44 bytes.
void CDialogTemplateBuffer::AlignToDoubleWord()
{
    if (m_words.size() % 2 != 0) {
        Word(0);
    }
}

// Each popup becomes part of the bar and is destroyed with it. The caller owns the returned bar
// until it is attached to a window.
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

void WidenStaticsToFitText(HWND dialog, std::span<const StaticTexts> laterTexts)
{
    std::vector<PlacedControl> controls;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back({child, ChildRectInDialog(dialog, child)});
    }
    RECT client{};
    ::GetClientRect(dialog, &client);
    for (PlacedControl& label : controls) {
        if (StaticType(label.hwnd) != SS_LEFT) {
            continue;
        }
        const RECT place = label.place;
        const SIZE text = CControlFontDc(label.hwnd).TextSize(WindowText(label.hwnd));
        const LONG height = place.bottom - place.top;
        const LONG wanted = place.left + text.cx;
        // A static of several lines wraps on purpose; one whose text fits stays as it is.
        if (height >= 2 * text.cy || wanted <= place.right) {
            continue;
        }
        LONG limit = FreeRightEdge(controls, label, client.right);
        if (limit < wanted) {
            // What it still lacks may come from the control at the limit (not the dialog's edge).
            PlacedControl* nearest = NearestOnTheRight(controls, label);
            if (nearest != nullptr && nearest->place.left == limit) {
                MakeRoomLeftOf(controls, *nearest, wanted - limit, client.right, laterTexts);
                limit = FreeRightEdge(controls, label, client.right);
            }
        }
        const LONG right = std::min(wanted, limit);
        if (right > place.right) {
            label.place.right = right;
            ::SetWindowPos(label.hwnd, nullptr, 0, 0, right - place.left, height,
                           SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (wanted > right) {
            // Still too narrow: one line cut at the control's edge shows more of the text
            // than a wrap, which leaves only what fits before the first break.
            const auto style = static_cast<DWORD>(::GetWindowLongPtrW(label.hwnd, GWL_STYLE));
            ::SetWindowLongPtrW(label.hwnd, GWL_STYLE,
                                (style & ~static_cast<DWORD>(SS_TYPEMASK)) | SS_LEFTNOWORDWRAP);
            ::InvalidateRect(label.hwnd, nullptr, TRUE);
        }
    }
}

void AttachMenuKeepingClientSize(HWND dialog, HMENU menu)
{
    // Measured before SetMenu, because the menu bar takes its height out of the client area.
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
    // If the client area was 300 high and is now 280, the second SetWindowPos makes the window
    // another 20 pixels taller.
    const int missing = client.bottom - after.bottom;
    if (missing > 0) {
        ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left,
                       window.bottom - window.top + missing, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace voltrace
