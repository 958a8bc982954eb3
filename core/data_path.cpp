// SPDX-License-Identifier: MIT
#include "core/data_path.h"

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

}  // namespace voltrace
