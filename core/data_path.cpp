// SPDX-License-Identifier: MIT
#include "core/data_path.h"

#include "core/health_history.h"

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

std::string HealthPathBeside(const std::string& dataPath)
{
    std::size_t cut = dataPath.rfind(PATH_SEPARATOR);
#ifdef _WIN32
    // Windows also takes the forward slash, and a drive's "C:" as a directory.
    const std::size_t other = dataPath.find_last_of("/:");
    if (other != std::string::npos && (cut == std::string::npos || other > cut)) {
        cut = other;
    }
#endif
    return (cut == std::string::npos ? std::string() : dataPath.substr(0, cut + 1)) + HEALTH_FILE_NAME;
}

}  // namespace voltrace
