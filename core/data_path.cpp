// SPDX-License-Identifier: MIT
#include "core/data_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace voltrace {

namespace {

#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

constexpr const char* DATA_FILE_NAME = "Voltrace.dat";

}  // namespace

std::string MakeDataPath(const std::string& directory)
{
    // The separator is always added, also after a directory that ends in one.
    return directory + PATH_SEPARATOR + DATA_FILE_NAME;
}

std::string FallbackDataDirectory()
{
#ifdef _WIN32
    return "C:";
#else
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') {
        return entry->pw_dir;
    }
    return ".";
#endif
}

std::string DataDirectory()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error || current.empty()) {
        return FallbackDataDirectory();
    }
    return current.string();
}

}  // namespace voltrace
