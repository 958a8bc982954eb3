// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace voltrace {

// The directory the data file lives in: the working directory at the moment of the
// call, or, when it cannot be read (it was removed, say), the fallback directory.
std::string DataDirectory();

// The data file's path: the directory (or the fallback when the working directory
// could not be read), the platform's separator, always added, and "Voltrace.dat".
std::string MakeDataPath(const std::string& directory);

// The wear history's path beside the data file at dataPath: the same directory and
// HEALTH_FILE_NAME (core/health_history.h).
std::string HealthPathBeside(const std::string& dataPath);

// The fallback: the user's home directory ($HOME, else the password database) on
// Linux, "C:" on Windows. "." when no home directory can be found.
std::string FallbackDataDirectory();

}  // namespace voltrace
