// SPDX-License-Identifier: MIT
#include "linux/cli/lock_directory.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

// A directory of ours that nobody else may enter, made when missing.
bool PrivateDirectory(const std::string& path, unsigned uid)
{
    // EEXIST is no failure, since the directory may stand from an earlier start; the checks below
    // then decide whether it can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    // lstat does not follow a link, so a link fails S_ISDIR even when it leads to a directory.
    // Mode 0750 is refused because 0750 & 077 leaves 050.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & 077) == 0;
}

}  // namespace

std::string PrepareLockDirectory(const std::string& xdgRuntimeDir, unsigned uid, const std::string& tmpRoot)
{
    // A relative value would tie the locks to the working directory, so it is passed over like an
    // empty one.
    if (!xdgRuntimeDir.empty() && xdgRuntimeDir.front() == '/') {
        struct stat info {};
        if (::stat(xdgRuntimeDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            ::access(xdgRuntimeDir.c_str(), W_OK | X_OK) == 0) {
            const std::string directory = xdgRuntimeDir + "/voltrace";
            if (PrivateDirectory(directory, uid)) {
                return directory;
            }
        }
    }
    const std::string fallback = tmpRoot + "/voltrace-" + std::to_string(uid);
    return PrivateDirectory(fallback, uid) ? fallback : std::string();
}

}  // namespace voltrace
