// SPDX-License-Identifier: MIT
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace voltrace {

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int fds[2];
    // Close-on-exec drops both pipe ends when the child execs; its stdout, made by dup2, lacks the
    // flag and stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    // execvp needs a null-terminated array; the pointers borrow argv's strings.
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    m_stdout = fds[0];
    m_pid = pid;
}

ChildProcess::~ChildProcess()
{
    Stop();
}

// The timeout applies to each byte, not the whole line. On a timeout, end of output or error,
// whatever was read so far is returned, possibly empty.
std::string ChildProcess::ReadLine(int timeoutMs)
{
    std::string line;
    while (m_stdout >= 0) {
        pollfd fd{m_stdout, POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) <= 0) {
            break;
        }
        char c = 0;
        if (::read(m_stdout, &c, 1) != 1 || c == '\n') {
            break;
        }
        line += c;
    }
    return line;
}

void ChildProcess::Stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // A signal can interrupt the wait, so it is retried until the child is reaped.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Resetting the pid and descriptor makes a repeated Stop harmless, as when the destructor
        // follows an explicit call.
        m_pid = -1;
    }
    if (m_stdout >= 0) {
        ::close(m_stdout);
        m_stdout = -1;
    }
}

}  // namespace voltrace
