// SPDX-License-Identifier: MIT
#include "linux/window/window_commands.h"

#include "core/profile_store.h"
#include "linux/window/info_dialogs.h"
#include "linux/window/status_tick.h"
#include "linux/window/window_tray.h"
#include "res/template_102.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace voltrace {

// Only references are kept, so the window, store, tick and tray must outlive this object. Menu
// commands come in through Run and the check box through KeepAwakeClicked, and both hand the work
// on; the window also serves as parent of the dialogs and of the printing warning.
CWindowCommands::CWindowCommands(QWidget& window, CProfileStore& store, CStatusTick& tick, CWindowTray& tray)
    : m_window(window), m_store(store), m_tick(tick), m_tray(tray)
{
}

void CWindowCommands::Run(int command)
{
    switch (command) {
    case ID_PLOT_CLEAR: Clear(); break;
    case ID_PRINT_WINDOW: PrintWindow(); break;
    case ID_WINDOW_HIDE: m_tray.HideToTray(); break;
    case ID_HELP_NOTES: Notes(); break;
    case ID_HELP_ABOUT: About(); break;
    default: break;
    }
}

void CWindowCommands::KeepAwakeClicked(bool checked)
{
    m_tick.SetKeepAwake(checked);
}

void CWindowCommands::Clear()
{
    m_store.ResetToDefaults();
}

void CWindowCommands::PrintWindow()
{
    // The candidates are built from the program's directory, which Qt can tell only while the
    // application object exists. A failed print keeps the loader, so the next try goes through the
    // same one.
    if (!m_printLoader) {
        m_printLoader.emplace(CPrintLoader::Candidates(QCoreApplication::applicationDirPath()));
    }
    if (!m_printLoader->PrintWindow(m_window)) {
        const QString reason = m_printLoader->Error();
        std::fprintf(stderr, "voltrace: printing is not available: %s\n", qPrintable(reason));
        QMessageBox::warning(&m_window, m_window.windowTitle(),
                             QStringLiteral("Printing is not available: ") + reason);
    }
}

void CWindowCommands::Notes()
{
    // exec() returns only once the dialog is closed, so the dialog can live on the stack.
    CNotesDlg dialog(&m_window);
    dialog.exec();
}

void CWindowCommands::About()
{
    CAboutDlg dialog(&m_window);
    dialog.exec();
}

}  // namespace voltrace
