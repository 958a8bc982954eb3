// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace voltrace {

// The path work of an ordinary start (where the data file lives, its one-instance key,
// the data directory) done on strings and the C library's calls. std::filesystem would
// do the same, but its code sits in pages of the shared C++ library that nothing else in
// the program touches: used for a handful of calls at start, they stay resident for the
// program's whole life (about 190 KB).

// base / tail as std::filesystem joins them: an absolute tail replaces base, an empty
// base gives tail, and one slash goes between the two where base does not end in one.
std::string JoinPath(const std::string& base, const std::string& tail);

// The path with runs of slashes made one, "." names removed and each "name/.." pair
// taken out; ".." directly under the root is dropped, an empty result is ".". The same
// result as std::filesystem::path::lexically_normal() on Linux, but for a path of
// slashes alone, which libstdc++ leaves as it is and which is "/" here.
std::string LexicallyNormalPath(const std::string& path);

// Whether there is an entry of any kind at path; a link counts, even a dangling one.
bool PathEntryExists(const std::string& path);

// Whether path is a regular file or a link that leads to one.
bool IsRegularFileAt(const std::string& path);

// Whether path is a regular file of at most maxSize bytes, or a link that may be
// followed (ResolveTrustedPath) to one.
bool IsSmallRegularFileAt(const std::string& path, std::size_t maxSize);

// The absolute form of path (a relative one taken from the working directory) with every
// link resolved as far as the path exists, the rest appended and the whole lexically
// normal: std::filesystem::weakly_canonical(std::filesystem::absolute(path)). Returns
// path itself when the working directory cannot be read.
std::string WeaklyCanonicalPath(const std::string& path);

// What CopyRegularFile did.
enum class CopyResult {
    COPIED,
    NOTHING_TO_COPY,  // nothing at from
    NOT_COPYABLE,     // from is no regular file of at most maxSize bytes (or a link not followed)
    FAILED,           // to exists, or a step failed; error holds the reason
};

// The file that a write to path opens or creates: WeaklyCanonicalPath of path, where
// a link as the last name is followed to its target also when that target is missing,
// as an open with O_CREAT follows it.
std::string WrittenFilePath(const std::string& path);

// Copies the regular file at from (or the file a link leads to, where the link may be
// followed: ResolveTrustedPath) into a new file at to, created exclusively with mode
// 0600 plus from's read bits for group and others, and flushed to the disk. A file of
// more than maxSize bytes is not copied. A copy that is not made leaves no file at to
// and from as it was.
CopyResult CopyRegularFile(const std::string& from, const std::string& to, std::size_t maxSize, int& error);

// Makes the directory and any missing parents, as `mkdir -p` does (mode 0777 less the
// umask). Returns 0, or the errno of the step that failed; a path that exists but is not
// a directory is ENOTDIR, and an empty path ENOENT.
int MakeDirectories(const std::string& path);

}  // namespace voltrace
