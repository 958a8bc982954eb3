// SPDX-License-Identifier: MIT
#include "linux/window/window_tray.h"

#include "linux/window/qt_tray_shell.h"
#include "linux/window/x11_start_state.h"

#include <QWidget>
#include <QWindow>

#include <utility>

namespace voltrace {

CWindowTray::CWindowTray(QWidget& window, IQtTrayShell& shell, std::function<bool()> trayAvailable,
                         const QIcon& icon)
    : m_window(window), m_rules(shell), m_trayAvailable(std::move(trayAvailable))
{
    // The icon's activations reach OnActivated through the shell's signal, connected by
    // whoever made the shell.
    shell.SetIcon(icon);
    m_rules.RecordChanged();  // the modify rule: before the add it only keeps the icon
    m_rules.AddAtStart();
}

CWindowTray::~CWindowTray()
{
    m_rules.DeleteIcon();
}

void CWindowTray::OnActivated(bool primary)
{
    switch (RestoreForActivation(primary, m_window.isMinimized())) {
    case TrayRestore::Nothing: return;
    case TrayRestore::ShowNormal: m_window.showNormal(); return;
    case TrayRestore::ShowNormalAndActivate: break;
    }
    m_window.showNormal();
    m_window.raise();
    m_window.activateWindow();
    // Focusing the window hands the focus on to the control that last had it.
    if (QWidget* last = m_window.focusWidget()) {
        last->setFocus();
    } else {
        m_window.setFocus();
    }
    if (QWindow* surface = m_window.windowHandle()) {
        surface->requestActivate();  // the foreground request
    }
}

void CWindowTray::HideToTray()
{
    const bool hostAvailable = !m_trayAvailable || m_trayAvailable();
    if (HideForTrayHost(hostAvailable) == TrayHide::Minimise) {
        m_window.showMinimized();
        return;
    }
    // Hidden as a normal window, so that it comes back as one: a window minimised now, or
    // minimised once and restored by the window manager, would be mapped minimised again.
    if (m_window.isMinimized()) {
        m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    }
    ClearIconicStartHint(m_window);
    m_window.hide();
}

void CWindowTray::OnHostAvailabilityChanged(bool available)
{
    if (m_rules.OnHostAvailabilityChanged(available, m_window.isHidden())) {
        // The icon that could restore the hidden window has gone: keep the window reachable.
        m_window.showMinimized();
    }
}

}  // namespace voltrace
