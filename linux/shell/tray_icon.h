// SPDX-License-Identifier: MIT
#pragma once

#include <QEvent>
#include <QIcon>

#include <cstdint>

class QWidget;

namespace voltrace {

// The requests the notification area understands.
enum class TrayRequest { Add, Modify, Delete };

inline constexpr std::uint32_t NIF_MESSAGE = 1;
inline constexpr std::uint32_t NIF_ICON = 2;
inline constexpr std::uint32_t NIF_TIP = 4;
inline constexpr int TRAY_TIP_CAPACITY = 64;  // 63 characters and the terminating zero

// Mouse message numbers carried in a tray notification's lParam.
inline constexpr std::intptr_t WM_LBUTTONUP = 0x0202;
inline constexpr std::intptr_t WM_LBUTTONDBLCLK = 0x0203;

// The icon's description as the notification area receives it.
struct NotifyIconData {
    std::uint32_t cbSize = 88;
    QWidget* hWnd = nullptr;
    std::uint32_t uID = 2;
    std::uint32_t uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    std::uint32_t uCallbackMessage = 42060;
    QIcon hIcon;  // the standard application icon until SetIcon
    char szTip[TRAY_TIP_CAPACITY] = {};
};

// Stands for the shell's add, modify and delete requests; true when the shell accepted.
class ITrayShell {
public:
    virtual ~ITrayShell() = default;
    virtual bool NotifyIcon(TrayRequest request, const NotifyIconData& data) = 0;
};

// The notification-area icon. Setters before AddIcon only fill the record; after it,
// every setter sends one modify. Destroying it does not remove the icon: call DeleteIcon.
class CTrayIcon {
public:
    explicit CTrayIcon(ITrayShell& shell);

    bool SetCallbackMessage(unsigned message);
    bool SetIcon(const QIcon& icon);
    bool SetTip(const char* tip);
    bool AddIcon();
    bool DeleteIcon();

    std::uint32_t m_iconId = 2;
    NotifyIconData m_data;
    bool m_added = false;
    QWidget* m_ownerWnd = nullptr;

private:
    bool ApplyModifyRule();
    ITrayShell& m_shell;
};

// The callback message the tray posts to the owner window: wParam carries the icon's
// identifier, lParam the mouse message (WM_LBUTTONDBLCLK for the primary activation).
class TrayNotifyEvent : public QEvent {
public:
    TrayNotifyEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
        : QEvent(static_cast<QEvent::Type>(message)), m_wParam(wParam), m_lParam(lParam)
    {
    }
    std::uintptr_t wParam() const { return m_wParam; }
    std::intptr_t lParam() const { return m_lParam; }

private:
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

// The message number registered for "SystemTrayMessage" at start-up (a registered
// Qt event type); 0 until then or when registration failed.
extern unsigned g_trayMessage;
unsigned RegisterTrayMessage();

}  // namespace voltrace
