// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace voltrace {

// Replaces the file at path with the given bytes so that a reader (or the next start
// after a crash or power loss) sees either the old file whole or the new one whole:
// the bytes go to a new file beside it, are flushed to the disk, and that file is then
// renamed over the old one. Returns false, with the old file untouched and no
// temporary file left behind, when any step fails or when the file exists but may not
// be written by this user; error, where given, then holds the reason (an errno value on
// POSIX systems, a system error code on Windows, where a false result also leaves it in
// the thread's last-error code for GetLastError). A path that is a link to a file
// replaces that file and keeps the link; on POSIX systems a link that another user could
// have placed is not followed (ResolveTrustedPath) and refused with EACCES.
bool ReplaceFileAtomically(const std::string& path, const std::uint8_t* bytes, std::size_t size,
                           int* error = nullptr);

// Reads at most maxSize bytes from the start of the file at path into out. Only a
// regular file (or a link to one) is read, and the open never blocks: a FIFO, a
// directory, a device or a link that is not followed counts as a file that cannot be
// opened. Returns false when
// the file cannot be opened; out then is empty.
bool ReadFilePrefix(const std::string& path, std::size_t maxSize, std::string& out);

// Whether something other than a regular file (or a link to one) is at path: a
// directory, a FIFO, a device, or on POSIX systems a link that is not followed. False
// when nothing is there or it cannot be looked at.
bool HoldsOtherThanAFile(const std::string& path);

// Removes the temporary files that saves of path killed before their rename left
// beside the file they replace: only names of ReplaceFileAtomically's own pattern
// (path + ".tmp." + process id + "." + a number, digits only) and only regular files.
// The caller must be the only writer of path. Returns how many were removed.
int RemoveLeftoverTemporaries(const std::string& path);

}  // namespace voltrace
