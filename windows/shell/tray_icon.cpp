// SPDX-License-Identifier: MIT
#include "windows/shell/tray_icon.h"

#include <cstring>

namespace voltrace {

namespace {

constexpr UINT DEFAULT_CALLBACK_MESSAGE = 42060;
constexpr std::size_t TIP_CAPACITY = 64;  // 63 characters and the terminating zero

}  // namespace

CTrayIcon::CTrayIcon(NotifyFunction notify) : m_notify(notify)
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
        m_data.uFlags &= ~static_cast<UINT>(NIF_MESSAGE);
    }
    return Modify();
}

bool CTrayIcon::SetIcon(HICON icon)
{
    m_data.hIcon = icon;
    return Modify();
}

bool CTrayIcon::SetTip(const char* tip)
{
    const std::size_t length = ::strnlen(tip, TIP_CAPACITY - 1);
    std::memcpy(m_data.szTip, tip, length);
    m_data.szTip[length] = '\0';
    return Modify();
}

bool CTrayIcon::AddIcon()
{
    m_data.hWnd = m_ownerWnd;
    m_data.uID = m_iconId;
    if (m_notify(NIM_ADD, &m_data) == FALSE) {
        return false;
    }
    m_added = true;
    return true;
}

bool CTrayIcon::DeleteIcon()
{
    if (m_notify(NIM_DELETE, &m_data) == FALSE) {
        return false;
    }
    m_added = false;
    return true;
}

bool CTrayIcon::Modify()
{
    if (!m_added) {
        return true;
    }
    return m_notify(NIM_MODIFY, &m_data) != FALSE;
}

}  // namespace voltrace
