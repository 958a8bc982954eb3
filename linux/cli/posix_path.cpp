// SPDX-License-Identifier: MIT
#include "linux/cli/posix_path.h"

#include "core/write_all_posix.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

// Copies what is left to read of in to out, resuming after interruptions.
bool CopyContents(int in, int out)
{
    std::uint8_t buffer[8192];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        if (!WriteAll(out, buffer, static_cast<std::size_t>(got))) {
            return false;
        }
    }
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

bool CopyRegularFile(const std::string& from, const std::string& to)
{
    // O_NONBLOCK keeps a FIFO put in the file's place from hanging the open.
    const CDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (in.Get() < 0 || ::fstat(in.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    CDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 0777));
    if (out.Get() < 0) {
        return false;
    }
    const bool copied = CopyContents(in.Get(), out.Get()) && ::fsync(out.Get()) == 0;
    if (!out.Close() || !copied) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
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
