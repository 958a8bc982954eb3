// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace voltrace {

// The directory that holds the instance locks and the windows' show sockets:
// $XDG_RUNTIME_DIR/voltrace, or, without a usable runtime directory, tmpRoot/voltrace-UID.
// Created with mode 0700 when missing. A fallback directory that is a link, belongs to
// another user or is open to others is not used. Returns "" when there is no safe place.
std::string PrepareLockDirectory(const std::string& xdgRuntimeDir, unsigned uid,
                                 const std::string& tmpRoot = "/tmp");

}  // namespace voltrace
