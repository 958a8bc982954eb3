// SPDX-License-Identifier: MIT
#include "linux/cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace voltrace {

// Guards the standard descriptors at the start and writes the program's text to stdout later,
// where a failed write or flush becomes one line on stderr and exit code 1.
bool FillMissingStandardStreams()
{
    bool outputMissing = false;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        outputMissing = outputMissing || fd == STDOUT_FILENO;
        // The lowest free number is the one just found missing.
        const int null = ::open("/dev/null", O_RDWR | O_NOCTTY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    return outputMissing;
}

int ReportWriteFailure(const std::string& what, int error)
{
    std::fprintf(stderr, "voltrace: cannot write %s: %s\n", what.c_str(), std::strerror(error));
    return 1;
}

int WriteOutput(const std::string& text)
{
    // Cleared so that an older error is not reported as this one's; if the failure sets none, EIO
    // stands in.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        return ReportWriteFailure("the output", errno != 0 ? errno : EIO);
    }
    return 0;
}

}  // namespace voltrace
