// SPDX-License-Identifier: MIT
#pragma once

#include "linux/print/print_loader.h"

#include <optional>

class QWidget;

namespace voltrace {

class CProfileStore;
class CStatusTick;
class CWindowTray;

// What the window's menu items and its Keep Awake box do.
class CWindowCommands {
public:
    CWindowCommands(QWidget& window, CProfileStore& store, CStatusTick& tick, CWindowTray& tray);

    // A menu item's command by its number; unknown numbers do nothing.
    void Run(int command);
    // The Keep Awake box was clicked into this state.
    void KeepAwakeClicked(bool checked);

private:
    void Clear();
    void PrintWindow();
    void Notes();
    void About();

    QWidget& m_window;
    CProfileStore& m_store;
    CStatusTick& m_tick;
    CWindowTray& m_tray;
    // Made at the first print and kept from then on, so a later print opens with the
    // printer chosen before; not made at start-up, which keeps the print system unloaded.
    std::optional<CPrintLoader> m_printLoader;
};

}  // namespace voltrace
