// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace voltrace {

// The notification-area icon: its description, and the requests that hand it to the shell.
class CTrayIcon {
public:
    using NotifyFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

    // notify is the shell call; tests pass a recording one.
    explicit CTrayIcon(NotifyFunction notify = ::Shell_NotifyIconA);

    bool SetCallbackMessage(UINT message);
    bool SetIcon(HICON icon);
    bool SetTip(const char* tip);  // keeps the first 63 characters
    bool AddIcon();
    bool DeleteIcon();

    UINT m_iconId = 2;
    NOTIFYICONDATAA m_data{};
    bool m_added = false;
    HWND m_ownerWnd = nullptr;

private:
    // While the icon is shown, each change is sent to the shell at once.
    bool Modify();
    NotifyFunction m_notify;
};

}  // namespace voltrace
