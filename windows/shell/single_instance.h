// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>

namespace voltrace {

// One running program per data file: a named mutex keyed by the data file's full path
// (case folded, as Windows paths are), and beside it a small named mapping in which the
// running program leaves its window, so that a second start can bring it to the front.
class CSingleInstance {
public:
    explicit CSingleInstance(const std::string& dataPath);
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when no other program holds this data file.
    bool IsFirst() const { return m_first; }
    // True when this program owns the mutex, so that no other one writes the data file.
    // False also for a first program that could not make the mutex.
    bool HoldsMutex() const { return m_first && m_mutex != nullptr; }
    // The first program: publishes its main window.
    void PublishWindow(HWND window);
    // A later start: restores the running program's window (through its tray
    // callback, as a double-click on its icon) and lets it take the foreground.
    // False when no window has been published yet.
    bool BringRunningToFront(UINT trayMessage) const;

    // The name both objects derive from: "Local\Voltrace-" and a hash of the full path.
    static std::wstring KeyFor(const std::string& dataPath);

private:
    std::wstring m_key;
    HANDLE m_mutex = nullptr;
    HANDLE m_mapping = nullptr;
    bool m_first = false;
};

}  // namespace voltrace
