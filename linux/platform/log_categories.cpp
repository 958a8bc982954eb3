// SPDX-License-Identifier: MIT
#include "linux/platform/log_categories.h"

namespace voltrace {

// Messages go out at info level and below; a category shows only warnings unless a
// logging rule turns it on.
Q_LOGGING_CATEGORY(PowerSourceLog, "voltrace.power", QtWarningMsg)
Q_LOGGING_CATEGORY(KeepAwakeLog, "voltrace.keepawake", QtWarningMsg)
Q_LOGGING_CATEGORY(TrayLog, "voltrace.tray", QtWarningMsg)

}  // namespace voltrace
