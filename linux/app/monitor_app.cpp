// SPDX-License-Identifier: MIT
#include "linux/app/monitor_app.h"

#include "core/profile_store.h"
#include "linux/app/keep_awake_notice.h"
#include "linux/app/wear_recorder.h"
#include "linux/controls/resource_images.h"
#include "linux/platform/application_id.h"
#include "linux/platform/desktop_notifier.h"
#include "linux/platform/keep_awake.h"
#include "linux/platform/system_power_source.h"
#include "linux/platform/system_services.h"
#include "linux/window/deferred_icon_style.h"
#include "linux/window/monitor_dlg.h"
#include "linux/window/qt_tray_shell.h"
#include "linux/window/tray_menu.h"
#include "linux/window/window_accessible.h"

#include <QEventLoop>

#include <optional>

namespace voltrace {

namespace {

// How long the window's end waits for a notification still on its way.
constexpr int NOTIFICATION_FLUSH_MS = 1000;

}  // namespace

CMonitorApp::CMonitorApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setDesktopFileName(QString::fromLatin1(APP_ID));
    // Before any window exists, so every accessible object is built the program's way.
    InstallAccessibility();
    setStyle(new CDeferredIconStyle);
    // Hiding the window into the tray must not end the program; only its end does.
    setQuitOnLastWindowClosed(false);
}

CMonitorApp::~CMonitorApp() = default;

bool CMonitorApp::InitInstance(CProfileStore& store, bool desktopStart)
{
    if (m_exitRequested) {
        return false;
    }
    setWindowIcon(VoltraceIcon());

    const std::unique_ptr<IPowerSource> powerSource = CreateSystemPowerSource();
    CKeepAwake keepAwake;
    CQtTrayShell trayShell;
    const SystemClock clock;
    CDesktopNotifier notifier;
    std::optional<CWearRecorder> wearRecorder;
    if (auto* systemSource = dynamic_cast<CSystemPowerSource*>(powerSource.get());
        systemSource != nullptr && !m_healthPath.empty()) {
        wearRecorder.emplace(*systemSource, m_healthPath);
    }
    // Made before the window and ended after it, so the icon goes before its menu.
    std::optional<CTrayMenu> trayMenu;
    if (desktopStart) {
        trayShell.SetThemedIconName(QString::fromLatin1(APP_ID));
    }

    CMonitorDlg dialog(MonitorServices{*powerSource, keepAwake, trayShell,
                                       [&trayShell] { return trayShell.TrayAvailable(); }, store, clock});
    CKeepAwakeNotice keepAwakeNotice(dialog.KeepAwakeCheck(), notifier);
    connect(&keepAwake, &CKeepAwake::availabilityChanged, &keepAwakeNotice,
            &CKeepAwakeNotice::OnAvailabilityChanged);
    connect(&trayShell, &CQtTrayShell::trayAvailabilityChanged, &dialog,
            &CMonitorDlg::OnTrayAvailabilityChanged);
    connect(&dialog, &CMonitorDlg::profilesSaved, this, &CMonitorApp::profilesSaved);
    connect(&dialog, &CMonitorDlg::powerStatusTicked, this, &CMonitorApp::powerStatusTicked);
    connect(&dialog, &CMonitorDlg::showRequestDone, this, &CMonitorApp::showRequestDone);
    connect(&trayShell, &CQtTrayShell::activated, &dialog, &CMonitorDlg::OnTrayActivated);
    if (desktopStart) {
        trayMenu.emplace(dialog, [this] { OnExitRequest(); });
        trayShell.SetContextMenu(&trayMenu->Menu());
    }
    RunMainWindow(dialog);
    notifier.Flush(NOTIFICATION_FLUSH_MS);
    return false;
}

int CMonitorApp::RunMainWindow(QDialog& dialog)
{
    if (m_exitRequested) {
        return QDialog::Rejected;
    }
    m_mainWnd = &dialog;
    const int result = RunModal(dialog);
    m_mainWnd = nullptr;
    return result;
}

int CMonitorApp::RunModal(QDialog& dialog)
{
    QEventLoop loop;
    connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    return dialog.result();
}

void CMonitorApp::OnShowRequest(const QByteArray& activationToken)
{
    auto* window = qobject_cast<CMonitorDlg*>(m_mainWnd);
    if (window == nullptr) {
        emit showRequestDone(false);
        return;
    }
    window->OnShowRequest(activationToken);
}

void CMonitorApp::OnExitRequest()
{
    if (m_mainWnd == nullptr) {
        m_exitRequested = true;
        return;
    }
    // Dialogs open over the main window run loops of their own inside its loop:
    // end them first so that the main window's loop can return.
    const QWidgetList windows = topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog != m_mainWnd && dialog->isVisible()) {
            dialog->reject();
        }
    }
    m_mainWnd->reject();
}

}  // namespace voltrace
