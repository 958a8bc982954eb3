// SPDX-License-Identifier: MIT
#include "linux/cli/posix_path.h"

#include "core/trusted_path_posix.h"
#include "core/write_all_posix.h"

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

// The names between the slashes, empty ones (from "//" and a trailing "/") left out.
std::vector<std::string_view> PathNames(std::string_view path)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) {
            names.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

// A string the C library allocated, taken over and freed; "" for none.
std::string TakeAllocated(char* text)
{
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return owned != nullptr ? std::string(owned.get()) : std::string();
}

std::string WorkingDirectory()
{
    // glibc allocates a buffer of the size the path needs.
    return TakeAllocated(::getcwd(nullptr, 0));
}

std::string ResolvedPath(const std::string& existing)
{
    return TakeAllocated(::realpath(existing.c_str(), nullptr));
}

class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Copies what is left to read of in to out, at most limit bytes, resuming after
// interruptions. Returns how many bytes were copied; error holds the reason of a
// failed read or write, 0 otherwise.
std::size_t CopyContents(int in, int out, std::size_t limit, int& error)
{
    std::uint8_t buffer[8192];
    std::size_t copied = 0;
    error = 0;
    while (copied < limit) {
        const ssize_t got = ::read(in, buffer, std::min(sizeof buffer, limit - copied));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        if (!WriteAll(out, buffer, static_cast<std::size_t>(got))) {
            error = errno;
            break;
        }
        copied += static_cast<std::size_t>(got);
    }
    return copied;
}

}  // namespace

std::string JoinPath(const std::string& base, const std::string& tail)
{
    if (base.empty() || (!tail.empty() && tail.front() == '/')) {
        return tail;
    }
    return base.back() == '/' ? base + tail : base + '/' + tail;
}

std::string LexicallyNormalPath(const std::string& path)
{
    if (path.empty()) {
        return path;
    }
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> kept;
    // Whether the result ends in a slash: after a name the path itself ended in one,
    // and where a "." or a "name/.." pair was taken out at the end.
    bool trailingSlash = false;
    for (const std::string_view name : PathNames(path)) {
        if (name == ".") {
            trailingSlash = true;
        } else if (name == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
                trailingSlash = true;
            } else if (!absolute) {
                kept.push_back(name);
                trailingSlash = false;
            }
        } else {
            kept.push_back(name);
            trailingSlash = false;
        }
    }
    if (!kept.empty() && kept.back() != ".." && path.back() == '/') {
        trailingSlash = true;
    }
    if (!kept.empty() && kept.back() == "..") {
        trailingSlash = false;
    }
    std::string normal = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            normal += '/';
        }
        normal += kept[i];
    }
    if (trailingSlash && !kept.empty()) {
        normal += '/';
    }
    return normal.empty() ? "." : normal;
}

bool PathEntryExists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool IsRegularFileAt(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsSmallRegularFileAt(const std::string& path, std::size_t maxSize)
{
    const std::optional<std::string> resolved = ResolveTrustedPath(path);
    struct stat status {};
    return resolved && ::stat(resolved->c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uintmax_t>(status.st_size) <= maxSize;
}

std::string WeaklyCanonicalPath(const std::string& path)
{
    std::string absolute = path;
    if (path.empty() || path.front() != '/') {
        const std::string cwd = WorkingDirectory();
        if (cwd.empty()) {
            return path;
        }
        absolute = JoinPath(cwd, path);
    }
    // The longest leading part that exists (links followed) is resolved; the names
    // from the first one missing on are kept as they are.
    const std::vector<std::string_view> names = PathNames(absolute);
    std::string existing = "/";
    std::size_t missingFrom = 0;
    for (; missingFrom < names.size(); ++missingFrom) {
        const std::string next = JoinPath(existing, std::string(names[missingFrom]));
        struct stat status {};
        if (::stat(next.c_str(), &status) != 0) {
            break;
        }
        existing = next;
    }
    std::string result = ResolvedPath(existing);
    if (result.empty()) {
        return LexicallyNormalPath(absolute);
    }
    for (std::size_t i = missingFrom; i < names.size(); ++i) {
        result = JoinPath(result, std::string(names[i]));
    }
    return LexicallyNormalPath(result);
}

std::string WrittenFilePath(const std::string& path)
{
    // As many links as the kernel follows in one walk.
    constexpr int MOST_LINKS = 40;
    std::string written = path;
    for (int links = 0; links < MOST_LINKS; ++links) {
        struct stat status {};
        if (::lstat(written.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            break;
        }
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t got = ::readlink(written.c_str(), target.data(), target.size());
        if (got <= 0 || static_cast<std::size_t>(got) >= target.size()) {
            break;
        }
        target.resize(static_cast<std::size_t>(got));
        const std::size_t slash = written.find_last_of('/');
        written = slash == std::string::npos ? target : JoinPath(written.substr(0, slash + 1), target);
    }
    return WeaklyCanonicalPath(written);
}

CopyResult CopyRegularFile(const std::string& from, const std::string& to, std::size_t maxSize, int& error)
{
    error = 0;
    const std::optional<std::string> source = ResolveTrustedPath(from);
    if (!source) {
        return CopyResult::NOT_COPYABLE;
    }
    // O_NONBLOCK keeps a FIFO put in the file's place from hanging the open.
    const CDescriptor in(::open(source->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.Get() < 0) {
        error = errno;
        return error == ENOENT ? CopyResult::NOTHING_TO_COPY : CopyResult::FAILED;
    }
    struct stat status {};
    if (::fstat(in.Get(), &status) != 0) {
        error = errno;
        return CopyResult::FAILED;
    }
    if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > maxSize) {
        return CopyResult::NOT_COPYABLE;
    }
    CDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        error = errno;
        return CopyResult::FAILED;
    }
    // The owner may always write the copy; others may read it where they could read the
    // source. Set outright, so that no umask takes the owner's bits away.
    CopyResult result = CopyResult::COPIED;
    if (::fchmod(out.Get(), 0600 | (status.st_mode & 0044)) != 0) {
        error = errno;
        result = CopyResult::FAILED;
    }
    // One byte more than allowed tells a file that grew meanwhile.
    if (result == CopyResult::COPIED) {
        const std::size_t copied = CopyContents(in.Get(), out.Get(), maxSize + 1, error);
        if (error != 0) {
            result = CopyResult::FAILED;
        } else if (copied > maxSize) {
            result = CopyResult::NOT_COPYABLE;
        }
    }
    if (result == CopyResult::COPIED && ::fsync(out.Get()) != 0) {
        error = errno;
        result = CopyResult::FAILED;
    }
    if (!out.Close() && result == CopyResult::COPIED) {
        error = errno;
        result = CopyResult::FAILED;
    }
    if (result != CopyResult::COPIED) {
        ::unlink(to.c_str());
    }
    return result;
}

int MakeDirectories(const std::string& path)
{
    if (path.empty()) {
        return ENOENT;
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    }
    // Each leading part in turn, so that a parent made meanwhile by someone else is fine.
    std::string part = path.front() == '/' ? "/" : "";
    for (const std::string_view name : PathNames(path)) {
        part = JoinPath(part, std::string(name));
        if (::mkdir(part.c_str(), 0777) == 0) {
            continue;
        }
        const int error = errno;
        if (error != EEXIST || ::stat(part.c_str(), &status) != 0) {
            return error;
        }
        if (!S_ISDIR(status.st_mode)) {
            return ENOTDIR;
        }
    }
    return 0;
}

}  // namespace voltrace
