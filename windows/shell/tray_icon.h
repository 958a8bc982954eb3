// SPDX-License-Identifier: MIT
#pragma once

#include "core/tray_rules.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace voltrace {

// How long a balloon asks to be shown; the shell may keep it for more or less.
inline constexpr UINT BALLOON_TIMEOUT_MS = 10000;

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
    // A balloon notification from the added icon (the record's second version, with only
    // NIF_INFO set, so the icon, tip and callback stay); texts in UTF-8, cut to what the
    // record holds. False without a request while the icon is not added.
    bool ShowBalloon(const std::string& title, const std::string& text);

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
