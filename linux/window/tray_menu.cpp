// SPDX-License-Identifier: MIT
#include "linux/window/tray_menu.h"

#include "linux/window/monitor_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>

#include <utility>

namespace voltrace {

// Routes menu commands out to the window and brings the window's state back into the menu. The
// actions' triggered signals carry commands to the window or the exit callback. State returns
// through FollowWindow, run by the box's toggled signal, the filtered window events and the menu's
// aboutToShow. The window is held by a QPointer, which turns null when it is destroyed, so it is
// tested before use.
CTrayMenu::CTrayMenu(CMonitorDlg& window, std::function<void()> exit)
    : m_window(&window), m_exitProgram(std::move(exit))
{
    m_showHide = m_menu.addAction(QString());
    m_keepAwake = m_menu.addAction(QStringLiteral("Keep Awake"));
    m_keepAwake->setCheckable(true);
    m_menu.addSeparator();
    m_exit = m_menu.addAction(QStringLiteral("Exit"));

    connect(m_showHide, &QAction::triggered, this, &CTrayMenu::OnShowHide);
    // The window's box is clicked, so everything that follows its clicks (the keep-awake
    // requests, the word that no service keeps the computer awake) follows the menu too.
    connect(m_keepAwake, &QAction::triggered, this, [this] {
        if (m_window) {
            m_window->KeepAwakeCheck().click();
        }
    });
    connect(&window.KeepAwakeCheck(), &QCheckBox::toggled, this, &CTrayMenu::FollowWindow);
    connect(m_exit, &QAction::triggered, this, [this] {
        if (m_exitProgram) {
            m_exitProgram();
        }
    });
    connect(&m_menu, &QMenu::aboutToShow, this, &CTrayMenu::FollowWindow);
    window.installEventFilter(this);
    // Gives the first item its text, empty until now, and takes over the box's present state.
    FollowWindow();
}

CTrayMenu::~CTrayMenu() = default;

bool CTrayMenu::WindowInSight() const
{
    // Qt still reports a minimised window as visible, so both tests are needed.
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

bool CTrayMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange: FollowWindow(); break;
        default: break;
        }
    }
    // The base returns false, so the window still receives the event.
    return QObject::eventFilter(watched, event);
}

void CTrayMenu::FollowWindow()
{
    if (!m_window) {
        return;
    }
    const QString label = WindowInSight() ? QStringLiteral("Hide") : QStringLiteral("Show");
    if (m_showHide->text() != label) {
        m_showHide->setText(label);
    }
    const bool checked = m_window->KeepAwakeCheck().isChecked();
    if (m_keepAwake->isChecked() != checked) {
        // setChecked emits toggled but not triggered, so following the box does not click it
        // again.
        m_keepAwake->setChecked(checked);
    }
}

void CTrayMenu::OnShowHide()
{
    if (!m_window) {
        return;
    }
    if (WindowInSight()) {
        m_window->HideToTray();
    } else {
        // As the icon's double-click: restored, raised and activated.
        m_window->OnTrayActivated(true);
    }
}

}  // namespace voltrace
