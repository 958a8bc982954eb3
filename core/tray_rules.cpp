// SPDX-License-Identifier: MIT
#include "core/tray_rules.h"

namespace voltrace {

std::string CutTrayTip(std::string_view tip)
{
    return std::string(tip.substr(0, TRAY_TIP_MAX_LENGTH));
}

TrayRestore RestoreForActivation(bool primary, bool windowMinimised)
{
    if (!primary) {
        return TrayRestore::Nothing;
    }
    return windowMinimised ? TrayRestore::ShowNormal : TrayRestore::ShowNormalAndActivate;
}

TrayHide HideForTrayHost(bool hostAvailable)
{
    return hostAvailable ? TrayHide::Hide : TrayHide::Minimise;
}

CTrayRules::CTrayRules(ITrayShell& shell) : m_shell(shell) {}

bool CTrayRules::SetTip(std::string_view tip)
{
    m_tip = CutTrayTip(tip);
    return ApplyModifyRule();
}

bool CTrayRules::RecordChanged()
{
    return ApplyModifyRule();
}

bool CTrayRules::AddAtStart()
{
    SetTip(TRAY_FIRST_TIP);
    return AddIcon();
}

bool CTrayRules::AddIcon()
{
    m_wanted = true;
    if (!m_shell.NotifyIcon(TrayRequest::Add, m_tip)) {
        return false;
    }
    m_added = true;
    return true;
}

bool CTrayRules::DeleteIcon()
{
    m_wanted = false;
    // The notification area knows best whether the icon is there.
    if (!m_shell.NotifyIcon(TrayRequest::Delete, m_tip)) {
        return false;
    }
    m_added = false;
    return true;
}

bool CTrayRules::OnHostAvailabilityChanged(bool available, bool windowHidden)
{
    if (available && m_wanted && !m_added) {
        // The add at start found no tray: the host that has come takes the icon now, so
        // that the tip follows the ticks again.
        AddIcon();
    }
    return !available && windowHidden;
}

bool CTrayRules::OnHostRestarted()
{
    return m_wanted && AddIcon();
}

bool CTrayRules::ApplyModifyRule()
{
    if (!m_added) {
        return true;  // the value goes to the notification area with the later add
    }
    return m_shell.NotifyIcon(TrayRequest::Modify, m_tip);
}

}  // namespace voltrace
