// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

class QWidget;

namespace voltrace {

// Whether a window is mapped, not minimised, and its surface is on the screen.
bool WindowOnScreen(const QWidget& window);

// A later start's requests for the window, answered once the window, already asked to
// come up, is on the screen, or when it has not got there in WAIT_MS. On the screen, the
// window asks for activation with the latest request's activation token (Wayland's
// XDG_ACTIVATION_TOKEN, possibly empty).
class CShowRequest {
public:
    static constexpr int WAIT_MS = 2000;

    // done(shown) answers the requests received so far.
    CShowRequest(QWidget& window, std::function<void(bool shown)> done);

    // A request, after the window was restored and raised: from now on WAIT_MS again.
    void AwaitOnScreen(const QByteArray& activationToken);

private:
    void Check();

    QWidget& m_window;
    std::function<void(bool)> m_done;
    // Runs only while a request waits for the window to come up.
    QTimer m_check;
    QDeadlineTimer m_deadline;
    QByteArray m_activationToken;  // the latest request's, until it is used
};

}  // namespace voltrace
