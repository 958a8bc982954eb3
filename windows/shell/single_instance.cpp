// SPDX-License-Identifier: MIT
#include "windows/shell/single_instance.h"

#include "core/data_path_win32.h"

#include <cstdint>
#include <cwchar>

namespace voltrace {

namespace {

// Object names are limited and take no backslash: the path goes in as a 64-bit FNV-1a hash.
std::uint64_t Hash(const std::wstring& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : text) {
        // Each step mixes in a whole 16-bit unit, not a single byte, and the product wraps modulo
        // 2^64. Every start must compute it identically, or two programs on one file would not
        // find each other.
        hash ^= static_cast<std::uint16_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Mutexes and file mappings share one namespace of names, so the mapping needs a name of its own;
// under the mutex's name its creation would fail.
std::wstring WindowMappingName(const std::wstring& key)
{
    return key + L"-window";
}

}  // namespace

std::wstring CSingleInstance::KeyFor(const std::string& dataPath)
{
    const std::wstring wide = WideFromUtf8(dataPath);
    // A path that cannot be made full is hashed as given, so two spellings of it may then yield
    // different keys.
    std::wstring full = FullPathW(wide).value_or(wide);
    if (!full.empty()) {
        ::CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
    }
    // Sixteen zero-padded hex digits hold any 64-bit hash; the seventeenth element is the
    // terminator.
    wchar_t hex[17] = {};
    std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(Hash(full)));
    return std::wstring(L"Local\\Voltrace-") + hex;
}

CSingleInstance::CSingleInstance(const std::string& dataPath) : m_key(KeyFor(dataPath))
{
    // When the name already exists, this opens that mutex without owning it, whatever TRUE asks.
    // The error code must be read before any other call can change it.
    m_mutex = ::CreateMutexW(nullptr, TRUE, m_key.c_str());
    // Without a mutex at all nothing can be told: run, as a program that cannot check would.
    m_first = m_mutex == nullptr || ::GetLastError() != ERROR_ALREADY_EXISTS;
}

CSingleInstance::~CSingleInstance()
{
    if (m_mapping != nullptr) {
        ::CloseHandle(m_mapping);
    }
    if (m_mutex != nullptr) {
        // Only the first program owns the mutex, and ownership belongs to a thread: destroy the
        // object on the thread that constructed it.
        if (m_first) {
            ::ReleaseMutex(m_mutex);
        }
        ::CloseHandle(m_mutex);
    }
}

void CSingleInstance::PublishWindow(HWND window)
{
    if (!m_first) {
        return;
    }
    // The handle stays open until the destructor, because the named mapping disappears with its
    // last handle. Publishing again reuses it and overwrites the stored window.
    if (m_mapping == nullptr) {
        m_mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         sizeof(std::uint64_t), WindowMappingName(m_key).c_str());
    }
    if (m_mapping == nullptr) {
        return;
    }
    if (void* view = ::MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, sizeof(std::uint64_t))) {
        *static_cast<volatile std::uint64_t*>(view) = reinterpret_cast<std::uintptr_t>(window);
        ::UnmapViewOfFile(view);
    }
}

bool CSingleInstance::BringRunningToFront(UINT trayMessage) const
{
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, WindowMappingName(m_key).c_str());
    if (mapping == nullptr) {
        return false;
    }
    HWND window = nullptr;
    if (void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(std::uint64_t))) {
        window = reinterpret_cast<HWND>(
            static_cast<std::uintptr_t>(*static_cast<const volatile std::uint64_t*>(view)));
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
    // A new mapping is zero-filled, so a reader arriving before the write sees null. IsWindow
    // turns down a window that has since been destroyed.
    if (window == nullptr || !::IsWindow(window)) {
        return false;
    }
    // This process was just started by the user and may hand the foreground on.
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    ::AllowSetForegroundWindow(owner);
    if (trayMessage != 0) {
        ::PostMessageW(window, trayMessage, 2, WM_LBUTTONDBLCLK);
    } else {
        ::ShowWindow(window, SW_SHOWNORMAL);
        ::SetForegroundWindow(window);
    }
    return true;
}

}  // namespace voltrace
