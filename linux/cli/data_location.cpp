// SPDX-License-Identifier: MIT
#include "linux/cli/data_location.h"

#include "core/data_path.h"
#include "core/profile_store.h"
#include "core/trusted_path_posix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace voltrace {

DataEnvironment ReadDataEnvironment()
{
    const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
    return DataEnvironment{DataDirectory(), FallbackDataDirectory(),
                           xdgDataHome != nullptr ? xdgDataHome : ""};
}

std::string XdgDataDirectory(const std::string& xdgDataHome, const std::string& home)
{
    const std::string base =
        (!xdgDataHome.empty() && xdgDataHome.front() == '/') ? xdgDataHome : JoinPath(home, ".local/share");
    return LexicallyNormalPath(JoinPath(base, "voltrace"));
}

std::string ChooseDataDirectory(DataLocation location, const std::string& dataDir,
                                const DataEnvironment& environment)
{
    switch (location) {
    case DataLocation::DIRECTORY: return LexicallyNormalPath(JoinPath(environment.workingDirectory, dataDir));
    case DataLocation::XDG: return XdgDataDirectory(environment.xdgDataHome, environment.home);
    case DataLocation::WORKING_DIRECTORY: break;
    }
    return environment.workingDirectory;
}

std::string ReadableDataPath(DataLocation location, const std::string& dataPath,
                             const DataEnvironment& environment)
{
    if (location != DataLocation::XDG || PathEntryExists(dataPath)) {
        return dataPath;
    }
    const std::string homeFile = MakeDataPath(environment.home);
    return IsSmallRegularFileAt(homeFile, HOME_COPY_LIMIT) ? homeFile : dataPath;
}

CopyResult CopyHomeDataFile(const std::string& homeFile, const std::string& xdgFile, int& error)
{
    error = 0;
    // Nothing is made through a link that another user could have placed: the window
    // then neither reads nor writes there and says so.
    if (PathEntryExists(xdgFile) || !ResolveTrustedPath(xdgFile)) {
        return CopyResult::NOTHING_TO_COPY;
    }
    // Copy through a new file created exclusively, so a file that appeared meanwhile is
    // never overwritten; the copy is complete before it takes the data file's name.
    const std::string partial = xdgFile + ".copy";
    std::remove(partial.c_str());
    const CopyResult copied = CopyRegularFile(homeFile, partial, HOME_COPY_LIMIT, error);
    if (copied != CopyResult::COPIED) {
        return copied;
    }
    // link() fails when the name exists, where rename() would replace it. A file system
    // without hard links gets the rename, after one more look.
    bool placed = ::link(partial.c_str(), xdgFile.c_str()) == 0;
    error = placed ? 0 : errno;
    if (!placed && error != EEXIST && !PathEntryExists(xdgFile)) {
        placed = ::rename(partial.c_str(), xdgFile.c_str()) == 0;
        error = placed ? 0 : errno;
    }
    std::remove(partial.c_str());
    if (!placed && error == EEXIST) {
        return CopyResult::NOTHING_TO_COPY;  // a data file appeared meanwhile and stays
    }
    return placed ? CopyResult::COPIED : CopyResult::FAILED;
}

std::string CanonicalDataPath(const std::string& dataPath)
{
    return WeaklyCanonicalPath(dataPath);
}

}  // namespace voltrace
