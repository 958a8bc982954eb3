// SPDX-License-Identifier: MIT
#include "linux/window/show_request.h"

#include <QWidget>
#include <QWindow>

#include <utility>

namespace voltrace {

namespace {

// How often a request looks whether the window has come up.
constexpr int CHECK_INTERVAL_MS = 20;

}  // namespace

bool WindowOnScreen(const QWidget& window)
{
    const QWindow* surface = window.windowHandle();
    return window.isVisible() && !window.isMinimized() && surface != nullptr && surface->isExposed();
}

CShowRequest::CShowRequest(QWidget& window, std::function<void(bool)> done)
    : m_window(window), m_done(std::move(done))
{
    m_check.setInterval(CHECK_INTERVAL_MS);
    QObject::connect(&m_check, &QTimer::timeout, &m_check, [this] { Check(); });
}

void CShowRequest::AwaitOnScreen(const QByteArray& activationToken)
{
    m_activationToken = activationToken;
    // The window comes up through the display server and the window manager.
    m_deadline = QDeadlineTimer(WAIT_MS);
    Check();
}

void CShowRequest::Check()
{
    const bool shown = WindowOnScreen(m_window);
    if (!shown && !m_deadline.hasExpired()) {
        if (!m_check.isActive()) {
            m_check.start();
        }
        return;
    }
    m_check.stop();
    if (shown) {
        // A Wayland compositor takes the token only for a surface that is on the screen,
        // and Qt's Wayland activation reads it from the environment at the request and
        // then removes it.
        if (!m_activationToken.isEmpty()) {
            qputenv("XDG_ACTIVATION_TOKEN", m_activationToken);
        }
        if (QWindow* surface = m_window.windowHandle()) {
            surface->requestActivate();
        }
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
    m_activationToken.clear();
    m_done(shown);
}

}  // namespace voltrace
