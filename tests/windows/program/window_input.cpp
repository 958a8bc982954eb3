// SPDX-License-Identifier: MIT
// Test helper for the program test, run under Wine beside the program:
//   window_input TITLE command NUMBER   posts menu command NUMBER to the window, as the menu would
//   window_input TITLE escape           brings the window to the front and types Escape
//   window_input TITLE menu-open        exits 0 when a menu is open on the screen, 1 when none is
//   window_input TITLE quit             posts WM_QUIT to the window's thread, which ends its
//                                       message loop without Escape or Close
// The key goes through SendInput, so Wine's own key state sees it pressed and released
// even when the window ends on the press. Exits 1 when no window has the title.

#include <windows.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    HWND window = ::FindWindowA(nullptr, argv[1]);
    if (window == nullptr) {
        return 1;
    }
    if (std::strcmp(argv[2], "command") == 0 && argc == 4) {
        const int command = std::atoi(argv[3]);
        return ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0) ? 0 : 1;
    }
    if (std::strcmp(argv[2], "quit") == 0) {
        const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
        return thread != 0 && ::PostThreadMessageA(thread, WM_QUIT, 0, 0) ? 0 : 1;
    }
    if (std::strcmp(argv[2], "menu-open") == 0) {
        // A menu on the screen is a visible window of the system's menu class.
        for (HWND menu = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); menu != nullptr;
             menu = ::FindWindowExA(nullptr, menu, "#32768", nullptr)) {
            if (::IsWindowVisible(menu)) {
                return 0;
            }
        }
        return 1;
    }
    if (std::strcmp(argv[2], "escape") == 0) {
        ::SetForegroundWindow(window);
        ::Sleep(300);
        INPUT keys[2] = {};
        keys[0].type = INPUT_KEYBOARD;
        keys[0].ki.wVk = VK_ESCAPE;
        keys[1] = keys[0];
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        return ::SendInput(2, keys, sizeof(INPUT)) == 2 ? 0 : 1;
    }
    return 2;
}
