// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

namespace voltrace {

// An open file descriptor, closed when it goes out of scope; a negative one (a failed
// open) is held as it is and never closed.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes it now, for a caller that must know whether the close succeeded (a written
    // file's last data can fail there).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

}  // namespace voltrace
