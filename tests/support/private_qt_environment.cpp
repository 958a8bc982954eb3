// SPDX-License-Identifier: MIT
#include "tests/support/private_qt_environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace voltrace {

PrivateQtEnvironment::PrivateQtEnvironment()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("DISPLAY");
    // Without a runtime directory of its own, Qt would make one under /tmp and leave it.
    std::string pattern = (std::filesystem::temp_directory_path() / "voltrace-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        m_runtimeDirectory = pattern;
        setenv("XDG_RUNTIME_DIR", m_runtimeDirectory.c_str(), 1);
    }
}

PrivateQtEnvironment::~PrivateQtEnvironment()
{
    if (!m_runtimeDirectory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_runtimeDirectory, ignored);
    }
}

}  // namespace voltrace
