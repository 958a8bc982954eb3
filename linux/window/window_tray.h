// SPDX-License-Identifier: MIT
#pragma once

#include "core/tray_rules.h"

#include <functional>
#include <string>

class QIcon;
class QWidget;

namespace voltrace {

class IQtTrayShell;

// The window's side of its tray icon: adds the icon with the window and deletes it with
// the window, carries the status tip, restores the window on the icon's primary
// activation, and hides the window into the tray (or minimises it, where no tray host
// could bring it back).
class CWindowTray {
public:
    // trayAvailable says whether a tray host shows the icon now; empty: always.
    CWindowTray(QWidget& window, IQtTrayShell& shell, std::function<bool()> trayAvailable, const QIcon& icon);
    ~CWindowTray();
    CWindowTray(const CWindowTray&) = delete;
    CWindowTray& operator=(const CWindowTray&) = delete;

    const CTrayRules& Rules() const { return m_rules; }
    void SetTip(const std::string& tip) { m_rules.SetTip(tip); }

    // An activation of the icon: the primary one restores the window, raised, active and
    // focused where it was not merely minimised.
    void OnActivated(bool primary);
    void HideToTray();
    // The tray host went away or came back.
    void OnHostAvailabilityChanged(bool available);

private:
    QWidget& m_window;
    CTrayRules m_rules;
    std::function<bool()> m_trayAvailable;
};

}  // namespace voltrace
