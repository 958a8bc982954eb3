// SPDX-License-Identifier: MIT
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;

namespace voltrace {

class CMonitorDlg;

// The tray icon's menu of a desktop start: Show or Hide (by the window's state), Keep
// Awake (checked as the window's box) and Exit, each doing what the window's own command
// does. The labels follow the window as it changes, so a host that reads the menu
// without announcing its opening still shows the right ones.
class CTrayMenu final : public QObject {
    Q_OBJECT
public:
    // exit ends the program the ordinary way, as Escape does. The menu may outlive the
    // window; it then does nothing.
    CTrayMenu(CMonitorDlg& window, std::function<void()> exit);
    ~CTrayMenu() override;

    QMenu& Menu() { return m_menu; }
    QAction& ShowHideAction() { return *m_showHide; }
    QAction& KeepAwakeAction() { return *m_keepAwake; }
    QAction& ExitAction() { return *m_exit; }

    // Whether the window is in sight now, so that the first item hides it.
    bool WindowInSight() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FollowWindow();
    void OnShowHide();

    QPointer<CMonitorDlg> m_window;
    std::function<void()> m_exitProgram;
    QMenu m_menu;
    QAction* m_showHide = nullptr;
    QAction* m_keepAwake = nullptr;
    QAction* m_exit = nullptr;
};

}  // namespace voltrace
