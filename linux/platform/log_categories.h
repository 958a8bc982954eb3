// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

namespace voltrace {

// One logging category per platform service, silent by default. A user who wants to know
// which power source or inhibitor service is in use, and why a fallback happened, runs
// the program with QT_LOGGING_RULES="voltrace.*=true".
Q_DECLARE_LOGGING_CATEGORY(PowerSourceLog)  // voltrace.power
Q_DECLARE_LOGGING_CATEGORY(KeepAwakeLog)    // voltrace.keepawake
Q_DECLARE_LOGGING_CATEGORY(TrayLog)         // voltrace.tray

}  // namespace voltrace
