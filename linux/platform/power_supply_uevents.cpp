// SPDX-License-Identifier: MIT
#include "linux/platform/power_supply_uevents.h"

#include "linux/platform/log_categories.h"

#include <QSocketNotifier>

#include <cerrno>

#include <cstring>
#include <string_view>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace voltrace {

namespace {

// The kernel's own broadcast group (udev's re-broadcasts use another).
constexpr unsigned KERNEL_UEVENT_GROUP = 1;

}  // namespace

// Splits the message at its NULs and compares each piece whole, so a device path that merely
// contains power_supply does not match. For "change@/x", NUL, "SUBSYSTEM=power_supply", the first
// piece ends at 9 and the next starts at 10, where the match is found.
bool IsPowerSupplyUevent(const char* message, std::size_t size)
{
    const std::string_view text(message, size);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\0', start);
        // The last string may lack its NUL; it then runs to the end of the message, and start
        // moves past size, which ends the loop.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (text.substr(start, end - start) == "SUBSYSTEM=power_supply") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

CPowerSupplyUevents::CPowerSupplyUevents(std::function<void()> onEvent, QObject* parent)
    : QObject(parent), m_onEvent(std::move(onEvent))
{
    // SOCK_NONBLOCK is what lets Drain end: it reads until recv has nothing left, and on a
    // blocking socket that last call would hold the event loop.
    m_fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (m_fd < 0) {
        qCInfo(PowerSourceLog) << "no kernel device events:" << std::strerror(errno)
                               << "- power supplies are looked for once a minute";
        return;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = KERNEL_UEVENT_GROUP;
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        qCInfo(PowerSourceLog) << "no kernel device events:" << std::strerror(errno)
                               << "- power supplies are looked for once a minute";
        ::close(m_fd);
        // Keeps Listening() false and stops the destructor from closing the descriptor a second
        // time.
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CPowerSupplyUevents::OnReadable);
}

CPowerSupplyUevents::~CPowerSupplyUevents()
{
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number. Deleting it here also takes it off this object's child list, so QObject does not
    // delete it again.
    delete m_notifier;
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void CPowerSupplyUevents::SetPaused(bool paused)
{
    // Without a socket there is no notifier to switch. A call that changes nothing also ends here,
    // so repeated SetPaused(false) calls do not each trigger onEvent.
    if (m_notifier == nullptr || m_notifier->isEnabled() == !paused) {
        return;
    }
    m_notifier->setEnabled(!paused);
    if (!paused) {
        // The result is ignored because onEvent follows anyway: a queue that overflowed during the
        // pause may have lost the very event that mattered.
        Drain();
        if (m_onEvent) {
            m_onEvent();
        }
    }
}

bool CPowerSupplyUevents::Drain()
{
    bool powerSupply = false;
    char buffer[8192];
    for (;;) {
        const ssize_t length = ::recv(m_fd, buffer, sizeof buffer, 0);
        // A full queue while paused reports ENOBUFS once; the messages after it are read on.
        if (length < 0 && errno == ENOBUFS) {
            continue;
        }
        // An empty queue ends the loop here with EAGAIN, as does any error other than ENOBUFS.
        if (length <= 0) {
            break;
        }
        // Once one message has matched, the later ones are still received but no longer parsed.
        powerSupply = powerSupply || IsPowerSupplyUevent(buffer, static_cast<std::size_t>(length));
    }
    return powerSupply;
}

void CPowerSupplyUevents::OnReadable()
{
    // Every message waiting is taken, so that a burst of events (a dock plugged in)
    // calls onEvent once.
    if (Drain() && m_onEvent) {
        m_onEvent();
    }
}

}  // namespace voltrace
