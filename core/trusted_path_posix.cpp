// SPDX-License-Identifier: MIT
#include "core/trusted_path_posix.h"

#include <cstdlib>
#include <deque>
#include <memory>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

// The kernel gives up after as many links in one walk.
constexpr int MOST_LINKS = 40;

// Puts the names between the slashes of path in front of the names still to walk.
void PrependNames(std::string_view path, std::deque<std::string>& names)
{
    std::deque<std::string> front;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) {
            front.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    names.insert(names.begin(), front.begin(), front.end());
}

std::string Join(const std::string& directory, const std::string& name)
{
    return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string Parent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// Whether a link with these owners in a directory with this status may be followed.
bool MayFollow(const struct stat& link, const struct stat& directory)
{
    const uid_t user = ::geteuid();
    if (link.st_uid != user && link.st_uid != 0) {
        return false;
    }
    const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == user || link.st_uid == directory.st_uid;
}

std::string ReadLink(const std::string& path, std::size_t size)
{
    std::string target(size + 1, '\0');
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got < 0 || static_cast<std::size_t>(got) > size) {
        return {};
    }
    target.resize(static_cast<std::size_t>(got));
    return target;
}

}  // namespace

std::optional<std::string> ResolveTrustedPath(const std::string& path)
{
    std::string current = "/";
    if (path.empty() || path.front() != '/') {
        const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
        if (cwd == nullptr) {
            return path;  // nothing to resolve against; the calls on path fail themselves
        }
        current = cwd.get();
    }
    std::deque<std::string> names;
    PrependNames(path, names);
    int links = 0;
    bool missing = false;  // current names an entry that does not exist
    std::string lastLink;  // the first link met as the last name still to walk
    while (!names.empty()) {
        const std::string name = std::move(names.front());
        names.pop_front();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            current = Parent(current);
            continue;
        }
        const std::string next = Join(current, name);
        struct stat entry {};
        if (missing || ::lstat(next.c_str(), &entry) != 0) {
            missing = true;
            current = next;
            continue;
        }
        if (!S_ISLNK(entry.st_mode)) {
            current = next;
            continue;
        }
        struct stat directory {};
        if (::stat(current.c_str(), &directory) != 0 || !MayFollow(entry, directory)) {
            return std::nullopt;
        }
        const std::string target = ReadLink(next, static_cast<std::size_t>(entry.st_size));
        if (++links > MOST_LINKS || target.empty()) {
            // A loop, or a link changed while it was read: the system's calls on the
            // link itself fail as they should.
            names.push_front(name);
            std::string rest = current;
            for (const std::string& left : names) {
                rest = Join(rest, left);
            }
            return rest;
        }
        if (names.empty() && lastLink.empty()) {
            lastLink = next;
        }
        if (target.front() == '/') {
            current = "/";
        }
        PrependNames(target, names);
    }
    if (missing && !lastLink.empty()) {
        return lastLink;
    }
    return current;
}

}  // namespace voltrace
