// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace voltrace {

// The place the file at path is kept: path made absolute, with every symbolic link on
// the way resolved as the kernel walks it, and the names from the first missing entry on
// kept as they are. A link whose file is missing stands for itself, so it is replaced
// like a missing file.
//
// A link that another user could have put in the way is not followed, whatever the
// system's own setting: a link is followed only when it belongs to this user or to root
// and, in a directory that every user may write to and whose sticky bit is set (/tmp),
// only when it belongs to this user or to the directory's owner, as the kernel's
// protected-symlinks rule has it. Returns nothing when such a link is on the way.
std::optional<std::string> ResolveTrustedPath(const std::string& path);

}  // namespace voltrace
