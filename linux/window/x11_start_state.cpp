// SPDX-License-Identifier: MIT
#include "linux/window/x11_start_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace voltrace {

namespace {

// WM_HINTS as the inter-client conventions lay it out: nine 32-bit fields, of which the
// first holds the flags and the third the initial state.
constexpr std::uint32_t WM_HINTS_FIELDS = 9;
constexpr std::uint32_t STATE_HINT = 1U << 1;
constexpr std::uint32_t NORMAL_STATE = 1;
constexpr std::uint32_t ICONIC_STATE = 3;

}  // namespace

void ClearIconicStartHint(QWidget& window)
{
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // internalWinId() reports the id without creating a native window, as winId() would; 0 means
    // there is none yet.
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (x11 == nullptr || x11->connection() == nullptr || id == 0) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, WM_HINTS_FIELDS);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return;
    }
    std::uint32_t hints[WM_HINTS_FIELDS] = {};
    // A property that is not set comes back with format 0, so length and count become 0 and the
    // hints are left alone.
    const int length = reply->format == 32 ? xcb_get_property_value_length(reply) : 0;
    // The length is in bytes: 36 bytes give 36 / 4 = 9 fields, and the minimum keeps the copy
    // inside the array.
    const auto count =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(length, 0)) / 4, WM_HINTS_FIELDS);
    std::memcpy(hints, xcb_get_property_value(reply), count * 4);
    std::free(reply);
    // hints[2] was read only if count is at least 3, and it means something only while its flag is
    // set.
    if (count < 3 || (hints[0] & STATE_HINT) == 0 || hints[2] != ICONIC_STATE) {
        return;
    }
    hints[2] = NORMAL_STATE;
    // Replacing overwrites the whole property, so the other fields go back as they were read.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        count, hints);
    // xcb buffers requests; flushing sends the change now.
    xcb_flush(connection);
}

}  // namespace voltrace
