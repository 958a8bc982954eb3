// SPDX-License-Identifier: MIT
#pragma once

#include "core/tray_rules.h"

#include <windows.h>
#include <shellapi.h>

namespace voltrace {

// The notification-area icon: the Windows record and the shell call behind the tray's
// rules (core/tray_rules.h), which decide when the icon is added, modified and deleted.
class CTrayIcon final : public ITrayShell {
public:
    using NotifyFunction = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAA);

    // notify is the shell call; tests pass a recording one.
    explicit CTrayIcon(NotifyFunction notify = ::Shell_NotifyIconA);

    // The five operations of the icon; each answers whether the shell took the request
    // (true without one while the icon is not added).
    bool SetCallbackMessage(UINT message);
    bool SetIcon(HICON icon);
    bool SetTip(const char* tip);  // keeps the first 63 characters
    bool AddIcon();
    bool DeleteIcon();

    // ITrayShell: one request to the shell with the whole record and the tip.
    bool NotifyIcon(TrayRequest request, const std::string& tip) override;

    UINT m_iconId = 2;
    NOTIFYICONDATAA m_data{};
    HWND m_ownerWnd = nullptr;
    CTrayRules m_rules;

private:
    NotifyFunction m_notify;
};

}  // namespace voltrace
