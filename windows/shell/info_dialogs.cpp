// SPDX-License-Identifier: MIT
#include "windows/shell/info_dialogs.h"

#include "res/template_100.h"
#include "res/template_140.h"
#include "windows/shell/dialog_builder.h"

namespace voltrace {

namespace {

// Shows the About and Notes dialogs from in-memory templates, each built on first use and kept for
// the life of the program. Both share InfoDialogProc, which centres the dialog when it opens and
// closes it on IDOK or IDCANCEL. The Run functions open it modally; the Create functions go
// through CreateModeless, which marks the window so that the procedure knows how to close it.
const CDialogTemplateBuffer& AboutTemplate()
{
    static const CDialogTemplateBuffer s_template(TEMPLATE_100, InfoDialogStyle());
    return s_template;
}

const CDialogTemplateBuffer& NotesTemplate()
{
    static const CDialogTemplateBuffer s_template(TEMPLATE_140, InfoDialogStyle());
    return s_template;
}

// A template placed at 0,0 opens centred over its owner.
void CenterOnOwner(HWND dialog)
{
    HWND owner = ::GetWindow(dialog, GW_OWNER);
    RECT area{};
    // A hidden or minimised owner offers no useful place on the screen, so the work area is used
    // instead.
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT own{};
    ::GetWindowRect(dialog, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // An owner from 100 to 500 and a dialog 200 wide give 100 + (400 - 200) / 2 = 200. A dialog
    // larger than the area starts outside it.
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG: CenterOnOwner(dialog); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // DWLP_USER stays 0 in a modal dialog, which has to end through EndDialog so that its
            // loop returns; CreateModeless stores 1.
            if (::GetWindowLongPtrW(dialog, DWLP_USER) != 0) {
                ::DestroyWindow(dialog);  // made without a loop of its own
            } else {
                ::EndDialog(dialog, LOWORD(wParam));
            }
            return TRUE;
        }
        return FALSE;
    default: break;
    }
    return FALSE;
}

HWND CreateModeless(HINSTANCE module, HWND owner, const CDialogTemplateBuffer& buffer)
{
    HWND dialog = ::CreateDialogIndirectParamW(module, buffer.Get(), owner, InfoDialogProc, 0);
    // Creation can fail and return null, which is passed on to the caller unmarked and unshown.
    if (dialog != nullptr) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, 1);  // closing destroys it
        ::ShowWindow(dialog, SW_SHOW);
    }
    return dialog;
}

}  // namespace

INT_PTR RunAboutDialog(HINSTANCE module, HWND owner)
{
    return ::DialogBoxIndirectParamW(module, AboutTemplate().Get(), owner, InfoDialogProc, 0);
}

INT_PTR RunNotesDialog(HINSTANCE module, HWND owner)
{
    return ::DialogBoxIndirectParamW(module, NotesTemplate().Get(), owner, InfoDialogProc, 0);
}

HWND CreateAboutDialog(HINSTANCE module, HWND owner)
{
    return CreateModeless(module, owner, AboutTemplate());
}

HWND CreateNotesDialog(HINSTANCE module, HWND owner)
{
    return CreateModeless(module, owner, NotesTemplate());
}

}  // namespace voltrace
