// SPDX-License-Identifier: MIT
#pragma once

#include "linux/window/qt_tray_shell.h"
#include "tests/support/recording_tray_shell.h"

#include <QIcon>

#include <vector>

namespace voltrace {

// The Qt window's notification area in tests: every request as RecordingTrayShell keeps
// it, with the icon that had been set when it was made.
class RecordingQtTrayShell final : public IQtTrayShell {
public:
    bool NotifyIcon(TrayRequest request, const std::string& tip) override
    {
        icons.push_back(icon);
        return shell.NotifyIcon(request, tip);
    }
    void SetIcon(const QIcon& newIcon) override { icon = newIcon; }

    const std::vector<RecordingTrayShell::Request>& Requests() const { return shell.requests; }

    RecordingTrayShell shell;
    QIcon icon;
    std::vector<QIcon> icons;  // beside each request
};

}  // namespace voltrace
