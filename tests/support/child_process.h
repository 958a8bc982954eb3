// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace voltrace {

// A process the test started; ended by its own id when this goes out of scope, also
// when the test fails.
class ChildProcess {
public:
    // Starts argv[0] with its standard output on a pipe that ReadLine reads.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // One line of the child's output without its newline; empty at end of output or timeout.
    std::string ReadLine(int timeoutMs);
    void Stop();

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
};

}  // namespace voltrace
