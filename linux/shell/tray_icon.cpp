// SPDX-License-Identifier: MIT
#include "linux/shell/tray_icon.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>
#include <cstring>

namespace voltrace {

unsigned g_trayMessage = 0;

namespace {

// The generic program icon of the desktop style, standing in until the owner sets its own.
QIcon StandardApplicationIcon()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return QIcon();
    }
    QIcon icon = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    if (icon.isNull()) {
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    return icon;
}

}  // namespace

CTrayIcon::CTrayIcon(ITrayShell& shell) : m_shell(shell)
{
    m_data.hIcon = StandardApplicationIcon();
}

bool CTrayIcon::SetCallbackMessage(unsigned message)
{
    m_data.uCallbackMessage = message;
    if (message != 0) {
        m_data.uFlags |= NIF_MESSAGE;
    } else {
        m_data.uFlags &= ~NIF_MESSAGE;
    }
    return ApplyModifyRule();
}

bool CTrayIcon::SetIcon(const QIcon& icon)
{
    m_data.hIcon = icon;
    return ApplyModifyRule();
}

bool CTrayIcon::SetTip(const char* tip)
{
    const char* text = tip != nullptr ? tip : "";
    const std::size_t length = strnlen(text, TRAY_TIP_CAPACITY - 1);
    std::fill(std::begin(m_data.szTip), std::end(m_data.szTip), '\0');
    std::memcpy(m_data.szTip, text, length);
    return ApplyModifyRule();
}

bool CTrayIcon::AddIcon()
{
    m_data.hWnd = m_ownerWnd;
    m_data.uID = m_iconId;
    if (!m_shell.NotifyIcon(TrayRequest::Add, m_data)) {
        return false;
    }
    m_added = true;
    return true;
}

bool CTrayIcon::DeleteIcon()
{
    // Sent whatever m_added says: the shell knows best whether the icon is there.
    if (!m_shell.NotifyIcon(TrayRequest::Delete, m_data)) {
        return false;
    }
    m_added = false;
    return true;
}

bool CTrayIcon::ApplyModifyRule()
{
    if (!m_added) {
        return true;  // the record goes to the shell with the later AddIcon
    }
    return m_shell.NotifyIcon(TrayRequest::Modify, m_data);
}

unsigned RegisterTrayMessage()
{
    // One number per process for the name "SystemTrayMessage", however often this is called.
    static const unsigned registered = [] {
        const int type = QEvent::registerEventType();
        return type > 0 ? static_cast<unsigned>(type) : 0u;
    }();
    g_trayMessage = registered;
    return registered;
}

}  // namespace voltrace
