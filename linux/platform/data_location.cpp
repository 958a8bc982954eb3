// SPDX-License-Identifier: MIT
#include "linux/platform/data_location.h"

#include "core/data_path.h"
#include "core/profile_store.h"
#include "core/trusted_path_posix.h"
#include "core/write_all_posix.h"
#include "linux/platform/file_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace fs = std::filesystem;

namespace {

// Whether there is an entry of any kind at path; a link counts, even a dangling one.
bool EntryExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// Whether path is a regular file of at most HOME_COPY_LIMIT bytes, or a link that may be
// followed to one.
bool IsCopyableFile(const std::string& path)
{
    const std::optional<std::string> resolved = ResolveTrustedPath(path);
    std::error_code error;
    return resolved && fs::is_regular_file(*resolved, error) &&
           fs::file_size(*resolved, error) <= HOME_COPY_LIMIT;
}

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

// Copies the data file at from into a new file at to, created exclusively. The copy is
// made through descriptors rather than std::filesystem::copy_file, which neither sets the
// copy's mode outright, nor flushes it, nor keeps a FIFO put in the file's place from
// hanging the open, nor notices a file that grew past the limit meanwhile.
CopyResult CopyDataFile(const std::string& from, const std::string& to, int& error)
{
    const std::optional<std::string> source = ResolveTrustedPath(from);
    if (!source) {
        return CopyResult::NotCopyable;
    }
    const CFileDescriptor in(::open(source->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (in.Get() < 0) {
        error = errno;
        return error == ENOENT ? CopyResult::NothingToCopy : CopyResult::Failed;
    }
    struct stat status {};
    if (::fstat(in.Get(), &status) != 0) {
        error = errno;
        return CopyResult::Failed;
    }
    if (!S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > HOME_COPY_LIMIT) {
        return CopyResult::NotCopyable;
    }
    CFileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.Get() < 0) {
        error = errno;
        return CopyResult::Failed;
    }
    // The owner may always write the copy; others may read it where they could read the
    // source. Set outright, so that no umask takes the owner's bits away.
    CopyResult result = CopyResult::Copied;
    if (::fchmod(out.Get(), 0600 | (status.st_mode & 0044)) != 0) {
        error = errno;
        result = CopyResult::Failed;
    }
    // One byte more than allowed tells a file that grew meanwhile.
    if (result == CopyResult::Copied) {
        const std::size_t copied = CopyContents(in.Get(), out.Get(), HOME_COPY_LIMIT + 1, error);
        if (error != 0) {
            result = CopyResult::Failed;
        } else if (copied > HOME_COPY_LIMIT) {
            result = CopyResult::NotCopyable;
        }
    }
    if (result == CopyResult::Copied && ::fsync(out.Get()) != 0) {
        error = errno;
        result = CopyResult::Failed;
    }
    if (!out.Close() && result == CopyResult::Copied) {
        error = errno;
        result = CopyResult::Failed;
    }
    if (result != CopyResult::Copied) {
        ::unlink(to.c_str());
    }
    return result;
}

}  // namespace

DataEnvironment ReadDataEnvironment()
{
    const char* xdgDataHome = std::getenv("XDG_DATA_HOME");
    return DataEnvironment{DataDirectory(), FallbackDataDirectory(),
                           xdgDataHome != nullptr ? xdgDataHome : ""};
}

std::string XdgConfigDirectory(const std::string& xdgConfigHome, const std::string& home)
{
    const fs::path base = (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
                              ? fs::path(xdgConfigHome)
                              : fs::path(home) / ".config";
    return base.lexically_normal().string();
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
    case DataLocation::Directory:
        return (fs::path(environment.workingDirectory) / dataDir).lexically_normal().string();
    case DataLocation::Xdg: return XdgDataDirectory(environment.xdgDataHome, environment.home);
    case DataLocation::WorkingDirectory: break;
    }
    return environment.workingDirectory;
}

std::string ReadableDataPath(DataLocation location, const std::string& dataPath,
                             const DataEnvironment& environment)
{
    if (location != DataLocation::Xdg || EntryExists(dataPath)) {
        return dataPath;
    }
    const std::string homeFile = MakeDataPath(environment.home);
    return IsCopyableFile(homeFile) ? homeFile : dataPath;
}

CopyResult CopyHomeDataFile(const std::string& homeFile, const std::string& xdgFile, int& error)
{
    error = 0;
    // Nothing is made through a link that another user could have placed: the window
    // then neither reads nor writes there and says so.
    if (EntryExists(xdgFile) || !ResolveTrustedPath(xdgFile)) {
        return CopyResult::NothingToCopy;
    }
    // Copy through a new file created exclusively, so a file that appeared meanwhile is
    // never overwritten; the copy is complete before it takes the data file's name.
    const std::string partial = xdgFile + ".copy";
    std::remove(partial.c_str());
    const CopyResult copied = CopyDataFile(homeFile, partial, error);
    if (copied != CopyResult::Copied) {
        return copied;
    }
    // link() fails when the name exists, where rename() would replace it. A file system
    // without hard links gets the rename, after one more look.
    bool placed = ::link(partial.c_str(), xdgFile.c_str()) == 0;
    error = placed ? 0 : errno;
    if (!placed && error != EEXIST && !EntryExists(xdgFile)) {
        placed = ::rename(partial.c_str(), xdgFile.c_str()) == 0;
        error = placed ? 0 : errno;
    }
    std::remove(partial.c_str());
    if (!placed && error == EEXIST) {
        return CopyResult::NothingToCopy;  // a data file appeared meanwhile and stays
    }
    return placed ? CopyResult::Copied : CopyResult::Failed;
}

std::string CanonicalDataPath(const std::string& dataPath)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(dataPath, error);
    const fs::path canonical = error ? fs::path() : fs::weakly_canonical(absolute, error);
    return error ? dataPath : canonical.string();
}

std::string WrittenFilePath(const std::string& path)
{
    // As many links as the kernel follows in one walk.
    constexpr int MOST_LINKS = 40;
    fs::path written = path;
    std::error_code error;
    for (int links = 0; links < MOST_LINKS && fs::is_symlink(fs::symlink_status(written, error)); ++links) {
        const fs::path target = fs::read_symlink(written, error);
        if (error) {
            break;
        }
        written = written.parent_path() / target;
    }
    return CanonicalDataPath(written.string());
}

}  // namespace voltrace
