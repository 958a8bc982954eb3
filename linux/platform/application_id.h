// SPDX-License-Identifier: MIT
#pragma once

namespace voltrace {

// The application ID, which names the desktop entries (and the Wayland app_id).
inline constexpr const char* APP_ID = "io.github.voltrace.Voltrace";

}  // namespace voltrace
