// SPDX-License-Identifier: MIT
#include "core/atomic_file.h"

#include "core/data_path_win32.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace voltrace {

namespace {

// Closes the handle it owns when it goes.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE handle) : m_handle(handle) {}
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    bool Close()
    {
        if (!IsOpen()) {
            return true;
        }
        const bool closed = ::CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A temporary file is named after the file it replaces: path + ".tmp.<pid>.<stamp>", where
// the stamp is the system time in 100-nanosecond units plus a count of this process's
// tries. Process ids repeat between runs (under Wine nearly always), the stamp does not.
constexpr const wchar_t* TEMPORARY_INFIX = L".tmp.";
constexpr int TEMPORARY_NAME_TRIES = 16;
constexpr std::size_t LARGEST_CHUNK = std::numeric_limits<DWORD>::max() / 2;

// Only a file on a disk is read or replaced: a pipe, a console or a device could
// block a read or swallow the bytes.
bool IsDiskFile(HANDLE file)
{
    return ::GetFileType(file) == FILE_TYPE_DISK;
}

// The reason of the last failed call, or fallback where the call left none.
DWORD LastErrorOr(DWORD fallback)
{
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

bool WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min(size, LARGEST_CHUNK));
        DWORD written = 0;
        if (!::WriteFile(file, bytes, chunk, &written, nullptr)) {
            return false;
        }
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes += written;
        size -= written;
    }
    return true;
}

// The file a save replaces: where path is a symbolic link to an existing file, the
// file it points at, so that the link stays and the file kept elsewhere is updated.
std::wstring ReplacedFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    CFileHandle target(::CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.IsOpen()) {
        return path;  // a dangling link is replaced like a missing file
    }
    const DWORD needed = ::GetFinalPathNameByHandleW(target.Get(), nullptr, 0, VOLUME_NAME_DOS);
    if (needed == 0) {
        return path;
    }
    std::wstring resolved(needed, L'\0');
    const DWORD got = ::GetFinalPathNameByHandleW(target.Get(), resolved.data(), needed, VOLUME_NAME_DOS);
    if (got == 0 || got >= needed) {
        return path;
    }
    resolved.resize(got);
    return resolved;
}

// A file that this user could not open for writing (read-only, another user's, or
// held open by a program that shares no writing) is left alone: the rename would
// replace it all the same. A missing file may be created. Returns ERROR_SUCCESS or the
// reason the file is left alone.
DWORD MayReplace(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = LastErrorOr(ERROR_PATH_NOT_FOUND);
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    // Opening an existing file changes nothing in it.
    CFileHandle existing(::CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.IsOpen()) {
        return LastErrorOr(ERROR_ACCESS_DENIED);
    }
    return IsDiskFile(existing.Get()) ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED;
}

// The stamp of the next temporary name: never the same twice in one process, and a
// time no earlier run of it has seen.
unsigned long long NextTemporaryStamp()
{
    static unsigned long long s_tries = 0;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const unsigned long long time =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return time + s_tries++;
}

// Opens a new temporary file beside path. CREATE_NEW never reuses an existing entry.
HANDLE CreateTemporaryBeside(const std::wstring& path, std::wstring& temporaryPath)
{
    const std::wstring stem = path + TEMPORARY_INFIX + std::to_wstring(::GetCurrentProcessId()) + L".";
    for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        temporaryPath = stem + std::to_wstring(NextTemporaryStamp());
        const HANDLE file = ::CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    ::SetLastError(ERROR_CANNOT_MAKE);  // every name tried is taken
    return INVALID_HANDLE_VALUE;
}

// ReplaceFileAtomically's steps; returns ERROR_SUCCESS or the reason of the failure.
DWORD ReplaceFile(const std::string& linkOrPath, const std::uint8_t* bytes, std::size_t size)
{
    const std::wstring path = ReplacedFile(FileCallPath(linkOrPath));
    if (path.empty()) {
        return ERROR_INVALID_NAME;
    }
    if (const DWORD refused = MayReplace(path); refused != ERROR_SUCCESS) {
        return refused;
    }
    std::wstring temporaryPath;
    CFileHandle temporary(CreateTemporaryBeside(path, temporaryPath));
    if (!temporary.IsOpen()) {
        return LastErrorOr(ERROR_CANNOT_MAKE);
    }
    DWORD error = ERROR_SUCCESS;
    if (!WriteAll(temporary.Get(), bytes, size) || ::FlushFileBuffers(temporary.Get()) == 0) {
        error = LastErrorOr(ERROR_WRITE_FAULT);
    }
    if (!temporary.Close() && error == ERROR_SUCCESS) {
        error = LastErrorOr(ERROR_WRITE_FAULT);
    }
    if (error == ERROR_SUCCESS && ::MoveFileExW(temporaryPath.c_str(), path.c_str(),
                                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = LastErrorOr(ERROR_ACCESS_DENIED);
    }
    if (error != ERROR_SUCCESS) {
        ::DeleteFileW(temporaryPath.c_str());
    }
    return error;
}

bool IsNumber(std::wstring_view text)
{
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring_view::npos;
}

// Whether name is prefix followed by "<digits>.<digits>". Windows file names ignore case,
// so the prefix does too: a save of "VOLTRACE.DAT" writes the same file as one of
// "Voltrace.dat".
bool IsTemporaryName(std::wstring_view name, std::wstring_view prefix)
{
    if (name.size() <= prefix.size() ||
        ::CompareStringOrdinal(name.data(), static_cast<int>(prefix.size()), prefix.data(),
                               static_cast<int>(prefix.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    const std::wstring_view rest = name.substr(prefix.size());
    const std::size_t dot = rest.find(L'.');
    return dot != std::wstring_view::npos && IsNumber(rest.substr(0, dot)) && IsNumber(rest.substr(dot + 1));
}

}  // namespace

bool ReplaceFileAtomically(const std::string& linkOrPath, const std::uint8_t* bytes, std::size_t size,
                           int* error)
{
    const DWORD reason = ReplaceFile(linkOrPath, bytes, size);
    if (error != nullptr) {
        *error = static_cast<int>(reason);
    }
    // Set last, after every handle has been closed, so that the caller reads this reason.
    ::SetLastError(reason);
    return reason == ERROR_SUCCESS;
}

bool ReadFilePrefix(const std::string& path, std::size_t maxSize, std::string& out)
{
    out.clear();
    const std::wstring widePath = FileCallPath(path);
    if (widePath.empty()) {
        return false;
    }
    // Opening does not block (a directory fails here, a pipe or device is refused
    // below before any read).
    CFileHandle file(::CreateFileW(widePath.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen() || !IsDiskFile(file.Get())) {
        return false;
    }
    out.resize(maxSize);
    std::size_t filled = 0;
    while (filled < maxSize) {
        const DWORD chunk = static_cast<DWORD>(std::min(maxSize - filled, LARGEST_CHUNK));
        DWORD got = 0;
        if (!::ReadFile(file.Get(), out.data() + filled, chunk, &got, nullptr) || got == 0) {
            break;  // end of file, or a device error: keep what was read
        }
        filled += got;
    }
    out.resize(filled);
    return true;
}

bool HoldsOtherThanAFile(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

int RemoveLeftoverTemporaries(const std::string& linkOrPath)
{
    const std::wstring path = ReplacedFile(FileCallPath(linkOrPath));
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::wstring directory =
        separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator);
    const std::wstring prefix =
        (separator == std::wstring::npos ? path : path.substr(separator + 1)) + TEMPORARY_INFIX;
    WIN32_FIND_DATAW entry{};
    const HANDLE listing = ::FindFirstFileExW((directory + L"\\*").c_str(), FindExInfoBasic, &entry,
                                              FindExSearchNameMatch, nullptr, 0);
    if (listing == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int removed = 0;
    do {
        // Only a plain file: no directory, link or device of that name.
        constexpr DWORD NOT_A_FILE =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        if ((entry.dwFileAttributes & NOT_A_FILE) != 0 || !IsTemporaryName(entry.cFileName, prefix)) {
            continue;
        }
        if (::DeleteFileW((directory + L"\\" + entry.cFileName).c_str())) {
            ++removed;
        }
    } while (::FindNextFileW(listing, &entry));
    ::FindClose(listing);
    return removed;
}

}  // namespace voltrace
