// SPDX-License-Identifier: MIT
#include "core/data_path.h"

#include <cstdlib>
#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace voltrace {

// Looks for the data directory in order of preference: the working directory, HOME, the password
// entry of the real user id, then ".". An empty string counts as missing at each step.
std::string FallbackDataDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') {
        return entry->pw_dir;
    }
    return ".";
}

std::string DataDirectory()
{
    // glibc allocates a buffer of the size the path needs.
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (current == nullptr || current.get()[0] == '\0') {
        return FallbackDataDirectory();
    }
    // Copied into the returned string before the buffer is freed.
    return current.get();
}

}  // namespace voltrace
