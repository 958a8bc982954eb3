// SPDX-License-Identifier: MIT
#include "core/atomic_file.h"
#include "core/trusted_path_posix.h"
#include "core/write_all_posix.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

// A temporary file is named after the file it replaces: path + ".tmp.<pid>.<attempt>".
constexpr const char* TEMPORARY_INFIX = ".tmp.";

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes the rename itself durable. Best effort: some file systems refuse to sync a
// directory, and the new file is complete either way.
void SyncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Opens a new temporary file beside path. O_EXCL never follows or reuses an existing
// entry; mode 0666 lets the umask decide the permissions, as for any new file.
int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath)
{
    static unsigned s_attempt = 0;
    for (int tries = 0; tries < 16; ++tries) {
        temporaryPath =
            path + TEMPORARY_INFIX + std::to_string(::getpid()) + "." + std::to_string(s_attempt++);
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Returns false, keeping code as the reason where the caller asked for one.
bool Failed(int* error, int code)
{
    if (error != nullptr) {
        *error = code;
    }
    return false;
}

}  // namespace

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReplaceFileAtomically(const std::string& linkOrPath, const std::uint8_t* bytes, std::size_t size,
                           int* error)
{
    // Through a link, the file it leads to is replaced and the link stays; a link that
    // another user could have placed is not followed (the kernel would refuse it so).
    const std::optional<std::string> resolved = ResolveTrustedPath(linkOrPath);
    if (!resolved) {
        return Failed(error, EACCES);
    }
    const std::string& path = *resolved;
    // Only a regular file is replaced: a FIFO, directory or device of that name stays.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        return Failed(error, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
    }
    // A file that this user could not open for writing (read-only, or another user's)
    // is left alone: the rename needs only the folder's permission and would replace it.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        return Failed(error, errno);
    }
    std::string temporaryPath;
    const int fd = CreateTemporaryBeside(path, temporaryPath);
    if (fd < 0) {
        return Failed(error, errno);
    }
    int reason = 0;
    if (!WriteAll(fd, bytes, size) || ::fsync(fd) != 0) {
        reason = errno;
    }
    if (::close(fd) != 0 && reason == 0) {
        reason = errno;
    }
    if (reason == 0 && std::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        reason = errno;
    }
    if (reason != 0) {
        ::unlink(temporaryPath.c_str());
        return Failed(error, reason);
    }
    SyncDirectory(DirectoryOf(path));
    return true;
}

bool ReadFilePrefix(const std::string& path, std::size_t maxSize, std::string& out)
{
    out.clear();
    const std::optional<std::string> resolved = ResolveTrustedPath(path);
    if (!resolved) {
        return false;
    }
    // O_NONBLOCK keeps a FIFO (or a device) of that name from hanging the open.
    const int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    out.resize(maxSize);
    std::size_t filled = 0;
    while (filled < maxSize) {
        const ssize_t got = ::read(fd, out.data() + filled, maxSize - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // end of file, or a device error: keep what was read
        }
        filled += static_cast<std::size_t>(got);
    }
    out.resize(filled);
    ::close(fd);
    return true;
}

bool HoldsOtherThanAFile(const std::string& path)
{
    const std::optional<std::string> resolved = ResolveTrustedPath(path);
    struct stat info {};
    return !resolved || (::stat(resolved->c_str(), &info) == 0 && !S_ISREG(info.st_mode));
}

int RemoveLeftoverTemporaries(const std::string& linkOrPath)
{
    const std::optional<std::string> resolved = ResolveTrustedPath(linkOrPath);
    if (!resolved) {
        return 0;
    }
    const std::string& path = *resolved;
    const std::string directory = DirectoryOf(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(TEMPORARY_INFIX);
    auto isNumber = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) {
            continue;
        }
        const std::string_view rest = name.substr(prefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos || !isNumber(rest.substr(0, dot)) ||
            !isNumber(rest.substr(dot + 1))) {
            continue;
        }
        struct stat info {};
        if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

}  // namespace voltrace
