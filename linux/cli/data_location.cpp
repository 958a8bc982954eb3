// SPDX-License-Identifier: MIT
#include "linux/cli/data_location.h"

#include "core/data_path.h"
#include "core/profile_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace fs = std::filesystem;

DataEnvironment ReadDataEnvironment()
{
    const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
    return DataEnvironment{DataDirectory(), FallbackDataDirectory(),
                           xdgDataHome != nullptr ? xdgDataHome : ""};
}

std::string XdgDataDirectory(const std::string& xdgDataHome, const std::string& home)
{
    const fs::path base = (!xdgDataHome.empty() && xdgDataHome.front() == '/')
                              ? fs::path(xdgDataHome)
                              : fs::path(home) / ".local/share";
    return (base / "voltrace").lexically_normal().string();
}

std::string ChooseDataDirectory(DataLocation location, const std::string& dataDir,
                                const DataEnvironment& environment)
{
    switch (location) {
    case DataLocation::DIRECTORY: {
        const fs::path dir(dataDir);
        return (dir.is_absolute() ? dir : fs::path(environment.workingDirectory) / dir)
            .lexically_normal()
            .string();
    }
    case DataLocation::XDG: return XdgDataDirectory(environment.xdgDataHome, environment.home);
    case DataLocation::WORKING_DIRECTORY: break;
    }
    return environment.workingDirectory;
}

std::string ReadableDataPath(DataLocation location, const std::string& dataPath,
                             const DataEnvironment& environment)
{
    std::error_code error;
    if (location != DataLocation::XDG || fs::exists(fs::symlink_status(dataPath, error))) {
        return dataPath;
    }
    const std::string homeFile = MakeDataPath(environment.home);
    return fs::is_regular_file(homeFile, error) ? homeFile : dataPath;
}

bool CopyHomeDataFile(const std::string& homeFile, const std::string& xdgFile)
{
    std::error_code error;
    if (fs::exists(fs::symlink_status(xdgFile, error)) || !fs::is_regular_file(homeFile, error)) {
        return false;
    }
    // Copy through a new file created exclusively, so a file that appeared meanwhile is
    // never overwritten; the copy is complete before it takes the data file's name.
    const std::string partial = xdgFile + ".copy";
    fs::remove(partial, error);
    if (!fs::copy_file(homeFile, partial, fs::copy_options::none, error)) {
        return false;
    }
    // link() fails when the name exists, where rename() would replace it. A file system
    // without hard links gets the rename, after one more look.
    bool placed = ::link(partial.c_str(), xdgFile.c_str()) == 0;
    if (!placed && errno != EEXIST && !fs::exists(fs::symlink_status(xdgFile, error))) {
        placed = ::rename(partial.c_str(), xdgFile.c_str()) == 0;
    }
    fs::remove(partial, error);
    return placed;
}

std::string CanonicalDataPath(const std::string& dataPath)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(dataPath, error);
    if (error) {
        return dataPath;
    }
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : canonical.string();
}

}  // namespace voltrace
