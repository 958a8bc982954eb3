// SPDX-License-Identifier: MIT
#pragma once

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

// The absolute form of path (a relative one taken from the working directory) with every
// link resolved as far as the path exists, the rest appended and the whole lexically
// normal: std::filesystem::weakly_canonical(std::filesystem::absolute(path)). Returns
// path itself when the working directory cannot be read.
std::string WeaklyCanonicalPath(const std::string& path);

// Copies the regular file (or the file a link leads to) at from into a new file at to,
// created exclusively with from's read, write and execute bits (less the umask) and
// flushed to the disk. Returns false when from is no regular file, to exists or a step
// fails; a failed copy leaves no file at to.
bool CopyRegularFile(const std::string& from, const std::string& to);

// Makes the directory and any missing parents, as `mkdir -p` does (mode 0777 less the
// umask). Returns 0, or the errno of the step that failed; a path that exists but is not
// a directory is ENOTDIR, and an empty path ENOENT.
int MakeDirectories(const std::string& path);

}  // namespace voltrace
