// SPDX-License-Identifier: MIT
#include "windows/shell/tray_icon.h"

#include <algorithm>
#include <cstring>

namespace voltrace {

namespace {

constexpr UINT DEFAULT_CALLBACK_MESSAGE = 42060;

}  // namespace

// m_rules is declared before m_notify and so is built first: its constructor must not call back
// into NotifyIcon.
CTrayIcon::CTrayIcon(NotifyFunction notify) : m_rules(*this), m_notify(notify)
{
    // The first version of the record: icon, callback message and a 64-character tip.
    m_data.cbSize = NOTIFYICONDATAA_V1_SIZE;
    m_data.hWnd = nullptr;
    m_data.uID = m_iconId;
    m_data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_data.uCallbackMessage = DEFAULT_CALLBACK_MESSAGE;
    m_data.hIcon = ::LoadIconA(nullptr, IDI_APPLICATION);
    m_data.szTip[0] = '\0';
}

bool CTrayIcon::SetCallbackMessage(UINT message)
{
    m_data.uCallbackMessage = message;
    if (message != 0) {
        m_data.uFlags |= NIF_MESSAGE;
    } else {
        // Without the flag the shell disregards the callback field, so a zero message turns
        // notifications off.
        m_data.uFlags &= ~static_cast<UINT>(NIF_MESSAGE);
    }
    return m_rules.RecordChanged();
}

bool CTrayIcon::SetIcon(HICON icon)
{
    m_data.hIcon = icon;
    return m_rules.RecordChanged();
}

bool CTrayIcon::SetTip(const char* tip)
{
    // The record's szTip is not touched here; NotifyIcon fills it from the text the rules hand
    // over.
    return m_rules.SetTip(tip);
}

bool CTrayIcon::AddIcon()
{
    return m_rules.AddIcon();
}

bool CTrayIcon::DeleteIcon()
{
    return m_rules.DeleteIcon();
}

bool CTrayIcon::NotifyIcon(TrayRequest request, const std::string& tip)
{
    const std::size_t length = std::min(tip.size(), sizeof(m_data.szTip) - 1);
    std::memcpy(m_data.szTip, tip.data(), length);
    m_data.szTip[length] = '\0';
    DWORD message = NIM_MODIFY;
    switch (request) {
    // Window and id enter the record only on an add. The shell identifies an icon by this pair, so
    // later changes to m_ownerWnd or m_iconId leave modify and delete aimed at the icon that was
    // added.
    case TrayRequest::Add:
        m_data.hWnd = m_ownerWnd;
        m_data.uID = m_iconId;
        message = NIM_ADD;
        break;
    case TrayRequest::Modify: message = NIM_MODIFY; break;
    case TrayRequest::Delete: message = NIM_DELETE; break;
    }
    return m_notify(message, &m_data) != FALSE;
}

}  // namespace voltrace
