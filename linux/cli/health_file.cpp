// SPDX-License-Identifier: MIT
#include "linux/cli/health_file.h"

#include "core/write_all_posix.h"
#include "linux/platform/file_descriptor.h"

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace voltrace {

namespace {

// The bytes of fd from offset to its end, at most limit of them.
bool ReadFrom(int fd, off_t offset, std::size_t limit, std::string& text)
{
    text.clear();
    char buffer[16384];
    while (text.size() < limit) {
        const ssize_t length = ::pread(fd, buffer, sizeof buffer, offset + static_cast<off_t>(text.size()));
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0) {
            return false;
        }
        if (length == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(length));
    }
    return true;
}

}  // namespace

CivilDay LocalToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return DayFromYearMonthDay(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                               static_cast<unsigned>(local.tm_mday));
}

std::vector<HealthRecord> ReadHealthFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    const CFileDescriptor closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    const off_t start = info.st_size > static_cast<off_t>(HEALTH_READ_LIMIT)
                            ? info.st_size - static_cast<off_t>(HEALTH_READ_LIMIT)
                            : 0;
    std::string text;
    if (!ReadFrom(fd, start, HEALTH_READ_LIMIT, text)) {
        return {};
    }
    // A start inside the file may fall inside a line.
    if (start > 0) {
        const std::size_t newline = text.find('\n');
        text.erase(0, newline == std::string::npos ? text.size() : newline + 1);
    }
    return ParseHealthHistory(text);
}

HealthAppend AppendDueHealthRecords(const std::string& path, const std::vector<BatteryWear>& batteries,
                                    CivilDay today)
{
    HealthAppend result;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        result.error = errno;
        return result;
    }
    const CFileDescriptor closer(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = EINVAL;
        return result;
    }
    // Years of daily lines are far below this; a file above it is no history of ours.
    if (info.st_size > static_cast<off_t>(HEALTH_APPEND_LIMIT)) {
        result.error = EFBIG;
        return result;
    }
    // The whole file is read here, unlike a reader's tail: it is what decides whether
    // today is recorded yet and where its whole lines end.
    std::string text;
    if (!ReadFrom(fd, 0, static_cast<std::size_t>(info.st_size) + 1, text)) {
        result.error = errno;
        return result;
    }
    const std::vector<HealthRecord> due = RecordsDue(ParseHealthHistory(text), batteries, today);
    if (due.empty()) {
        return result;
    }
    const std::size_t whole = WholeLinesLength(text);
    if (whole < text.size() && ::ftruncate(fd, static_cast<off_t>(whole)) != 0) {
        result.error = errno;
        return result;
    }
    const std::string lines = AppendText(std::string_view(text).substr(0, whole), due);
    if (::lseek(fd, static_cast<off_t>(whole), SEEK_SET) < 0 ||
        !WriteAll(fd, reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()) ||
        ::fdatasync(fd) != 0) {
        result.error = errno != 0 ? errno : EIO;
        return result;
    }
    result.appended = due;
    return result;
}

}  // namespace voltrace
