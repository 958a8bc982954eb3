// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace voltrace {

// A display-free environment of its own for a Qt test or benchmark process: the offscreen
// platform, no accessibility bridge, no X display, and a private runtime directory that
// is removed with this object. Make it before the application object.
class PrivateQtEnvironment {
public:
    PrivateQtEnvironment();
    ~PrivateQtEnvironment();

    PrivateQtEnvironment(const PrivateQtEnvironment&) = delete;
    PrivateQtEnvironment& operator=(const PrivateQtEnvironment&) = delete;

    // The private runtime directory, empty when none could be made.
    const std::string& RuntimeDirectory() const { return m_runtimeDirectory; }

private:
    std::string m_runtimeDirectory;
};

}  // namespace voltrace
