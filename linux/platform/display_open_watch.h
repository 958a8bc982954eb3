// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace voltrace {

// Qt aborts the process when none of the platforms it tries can open its display, as
// when DISPLAY or WAYLAND_DISPLAY names a display that is not there. While a watch is
// on (around the application object's construction) Qt's messages are held back; a
// fatal one ends the program with failureLine on stderr and exit code 2 instead, and
// when the watch ends the messages held are passed on as they came.
class CDisplayOpenWatch {
public:
    explicit CDisplayOpenWatch(std::string failureLine);
    ~CDisplayOpenWatch();
    CDisplayOpenWatch(const CDisplayOpenWatch&) = delete;
    CDisplayOpenWatch& operator=(const CDisplayOpenWatch&) = delete;

    // Ends the watch early; the destructor then has nothing left to do.
    void End();

private:
    bool m_on = true;
};

}  // namespace voltrace
