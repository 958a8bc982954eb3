// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace voltrace {

// The directory that holds the instance locks and the windows' show sockets: a place no
// other user can take first. $XDG_RUNTIME_DIR/voltrace where the runtime directory is
// usable; otherwise voltrace in the user's cache directory ($XDG_CACHE_HOME, or
// home/.cache when that is unset or relative), made when missing. The directory is made
// with mode 0700 when missing, and is used only when it is a real directory of uid's that
// nobody else may enter, on a path that only uid and root can change. Returns its path
// with every link resolved, or "" when there is no safe place.
std::string PrepareLockDirectory(const std::string& xdgRuntimeDir, const std::string& xdgCacheHome,
                                 const std::string& home, unsigned uid);

}  // namespace voltrace
