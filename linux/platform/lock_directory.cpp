// SPDX-License-Identifier: MIT
#include "linux/platform/lock_directory.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace fs = std::filesystem;

namespace {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

// Whether only uid and root can change what a resolved path names: every directory on it
// belongs to one of them and is writable by nobody else, or is sticky (as /tmp is), where
// nobody else may rename or remove what is not theirs.
bool OnlyOwnerOrRootCanChange(const std::string& resolved, unsigned uid)
{
    if (!IsAbsolute(resolved)) {
        return false;
    }
    // "/", then each longer leading part in turn, the whole path last.
    std::string::size_type end = 0;
    for (;;) {
        const std::string part = end == 0 ? std::string("/") : resolved.substr(0, end);
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            (info.st_uid != 0 && info.st_uid != uid) ||
            ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)) {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        end = resolved.find('/', end + 1);
    }
}

// A directory of uid's that nobody else may enter, made when missing; its resolved path,
// or "" when what is there is not that or sits where someone else could replace it.
std::string PrivateDirectory(const std::string& path, unsigned uid)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid ||
        (info.st_mode & 077) != 0) {
        return {};
    }
    std::error_code error;
    std::string resolved = fs::weakly_canonical(path, error).string();
    return !error && OnlyOwnerOrRootCanChange(resolved, uid) ? resolved : std::string();
}

}  // namespace

std::string PrepareLockDirectory(const std::string& xdgRuntimeDir, const std::string& xdgCacheHome,
                                 const std::string& home, unsigned uid)
{
    if (IsAbsolute(xdgRuntimeDir)) {
        struct stat info {};
        if (::stat(xdgRuntimeDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
            ::access(xdgRuntimeDir.c_str(), W_OK | X_OK) == 0) {
            if (std::string directory =
                    PrivateDirectory((fs::path(xdgRuntimeDir) / "voltrace").string(), uid);
                !directory.empty()) {
                return directory;
            }
        }
    }
    // Not a shared place such as /tmp, where another user could make the name first: the
    // user's own cache directory, under their home.
    const std::string cache = IsAbsolute(xdgCacheHome)
                                  ? xdgCacheHome
                                  : (IsAbsolute(home) ? (fs::path(home) / ".cache").string() : std::string());
    if (cache.empty()) {
        return {};
    }
    std::error_code error;
    fs::create_directories(cache, error);
    return error ? std::string() : PrivateDirectory((fs::path(cache) / "voltrace").string(), uid);
}

}  // namespace voltrace
