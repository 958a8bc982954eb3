// SPDX-License-Identifier: MIT
#include "linux/platform/exit_signals.h"

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace voltrace {

namespace {

// The write end of the self-pipe: the only thing the signal handler touches.
volatile std::sig_atomic_t s_signalWriteFd = -1;

void WriteExitRequest(char byte)
{
    const int savedErrno = errno;
    // A full pipe already holds a pending request; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(s_signalWriteFd, &byte, 1);
    errno = savedErrno;
}

void OnExitSignal(int signalNumber)
{
    WriteExitRequest(static_cast<char>(signalNumber));
}

// Receives the signal bytes on the window's thread and passes one exit request on per wake-up.
class ExitSignalReceiver : public QObject {
public:
    ExitSignalReceiver(int readFd, QObject* context, std::function<void()> onExitRequest)
        : QObject(context), m_readFd(readFd), m_notifier(readFd, QSocketNotifier::Read, this),
          m_onExitRequest(std::move(onExitRequest))
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &ExitSignalReceiver::Drain);
    }

    void SetCallback(std::function<void()> onExitRequest) { m_onExitRequest = std::move(onExitRequest); }

    void RequestExit()
    {
        if (m_onExitRequest) {
            m_onExitRequest();
        }
    }

private:
    void Drain()
    {
        std::array<char, 64> buffer{};
        bool received = false;
        while (::read(m_readFd, buffer.data(), buffer.size()) > 0) {
            received = true;
        }
        if (received) {
            RequestExit();
        }
    }

    int m_readFd;
    QSocketNotifier m_notifier;
    std::function<void()> m_onExitRequest;
};

QPointer<ExitSignalReceiver> s_receiver;
int s_signalReadFd = -1;

bool OpenSelfPipe()
{
    if (s_signalReadFd >= 0) {
        return true;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        return false;
    }
    s_signalReadFd = fds[0];
    s_signalWriteFd = fds[1];
    return true;
}

void CatchExitSignals()
{
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

void RequestExitFromAnyThread()
{
    WriteExitRequest(0);
}

void InstallExitSignalHandlers(QObject* context, std::function<void()> onExitRequest)
{
    if (!OpenSelfPipe()) {
        return;  // without the pipe the signals keep their default effect
    }
    if (s_receiver) {
        s_receiver->SetCallback(std::move(onExitRequest));
    } else {
        s_receiver = new ExitSignalReceiver(s_signalReadFd, context, std::move(onExitRequest));
    }
    CatchExitSignals();
}

}  // namespace voltrace
