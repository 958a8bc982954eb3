// SPDX-License-Identifier: MIT
#pragma once

#include "core/power_status.h"
#include "core/profile_store.h"

#include <QApplication>
#include <QByteArray>

#include <string>

class QDialog;

namespace voltrace {

// The application object: owns the Qt application and runs the main window as the
// program's one modal loop. The program ends when that window closes.
class CMonitorApp : public QApplication {
    Q_OBJECT
public:
    CMonitorApp(int& argc, char** argv);
    ~CMonitorApp() override;

    // The start-up operation: builds the main window over the machine's services, runs it
    // until it ends and returns false, so no further message loop follows. A desktop start
    // (from the desktop's menu or at login) also gives the tray icon its menu and its
    // themed icon name. The window records into store; its exit-time save is the caller's.
    bool InitInstance(CProfileStore& store, bool desktopStart = false);

    // Runs the main window until it ends, as the application's main window.
    int RunMainWindow(QDialog& dialog);

    // Ends the program the ordinary way: closes any dialog open over the main window,
    // then the main window itself. Before the main window exists it prevents its start.
    void OnExitRequest();

    QDialog* MainWindow() const { return m_mainWnd; }

    // Where the window keeps the wear history; empty (a bare start) for none.
    void SetHealthPath(std::string path) { m_healthPath = std::move(path); }

    // A later start asked for the window: hands the request to the main window, with the
    // starting desktop's activation token (Wayland) when it sent one.
    void OnShowRequest(const QByteArray& activationToken);

signals:
    // The show requests received so far have been dealt with (see CMonitorDlg).
    void showRequestDone(bool shown);
    // The main window's periodic save has run.
    void profilesSaved(voltrace::SaveResult result);
    // The main window's status tick has read the power status.
    void powerStatusTicked(const voltrace::PowerStatusRecord& status, bool read);

public:
    // Shows a dialog and runs its own loop until it ends. Unlike QDialog::exec this
    // keeps running while the dialog is hidden (into the tray).
    static int RunModal(QDialog& dialog);

private:
    QDialog* m_mainWnd = nullptr;
    bool m_exitRequested = false;
    std::string m_healthPath;
};

}  // namespace voltrace
