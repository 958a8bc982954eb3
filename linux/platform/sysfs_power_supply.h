// SPDX-License-Identifier: MIT
#pragma once

#include "linux/platform/power_reading.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace voltrace {

inline constexpr const char* SYSFS_POWER_SUPPLY_ROOT = "/sys/class/power_supply";
// Supplies that come and go without a uevent reaching us (no netlink in a container,
// say) are found by a scan this often.
inline constexpr std::chrono::seconds SYSFS_RESCAN_INTERVAL{60};

// The kernel's power_supply tree under root (normally SYSFS_POWER_SUPPLY_ROOT), with the
// attribute files of its supplies kept open: a reading re-reads each of them from its
// start (one pread each) and lists the tree again only when asked to, when a supply has
// gone, or when the last scan is older than the rescan interval.
//
// Batteries of the system (type Battery, scope not Device, present not 0) are combined
// into one figure by energy, or by charge when that is all they expose; mains and USB
// supplies give the line status. Missing or unreadable attributes leave their values
// unknown. A reading is nothing when the tree itself cannot be read.
//
// Read is for one thread at a time; RequestRescan may come from any thread.
class CSysfsSupplyFiles {
public:
    using Clock = std::chrono::steady_clock;

    explicit CSysfsSupplyFiles(std::string root, Clock::duration rescanInterval = SYSFS_RESCAN_INTERVAL);
    ~CSysfsSupplyFiles();
    CSysfsSupplyFiles(const CSysfsSupplyFiles&) = delete;
    CSysfsSupplyFiles& operator=(const CSysfsSupplyFiles&) = delete;

    std::optional<PowerReading> Read();
    // The next reading lists the tree again first (a supply was added or removed).
    void RequestRescan();
    // How many times the tree has been listed.
    int ScanCount() const { return m_scanCount; }

    struct CSupply;  // the open files of one supply

private:
    void Scan();

    std::string m_root;
    Clock::duration m_rescanInterval;
    std::vector<CSupply> m_supplies;
    bool m_scanned = false;
    bool m_treeReadable = false;
    Clock::time_point m_scanTime;
    int m_scanCount = 0;
    std::atomic<bool> m_rescanRequested{false};
};

// Lists and reads the tree once, as a CSysfsSupplyFiles's first reading does.
std::optional<PowerReading> ReadSysfsPowerSupply(const std::string& root);

}  // namespace voltrace
