// SPDX-License-Identifier: MIT
#include "windows/platform/system_power_source.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

// Runs only through tests/windows/run-with-power-supply.sh, which mounts an empty tree of
// its own over /sys/class/power_supply: Wine's GetSystemPowerStatus reads that tree on
// every call, so the supplies written here are what the system reports.
namespace voltrace {

namespace {

const std::string TREE = "Z:\\sys\\class\\power_supply";

bool IsPrivateTree()
{
    return ::GetFileAttributesA((TREE + "\\voltrace-fake-power-supply").c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteAttribute(const std::string& supply, const std::string& name, const std::string& value)
{
    ::CreateDirectoryA((TREE + "\\" + supply).c_str(), nullptr);
    std::ofstream out(TREE + "\\" + supply + "\\" + name,
                      std::ios::binary | std::ios::trunc);  // "\n", as the kernel ends lines
    out << value << "\n";
    ASSERT_TRUE(out.good()) << supply << "/" << name;
}

void RemoveSupply(const std::string& supply)
{
    const std::string directory = TREE + "\\" + supply;
    WIN32_FIND_DATAA entry{};
    const HANDLE find = ::FindFirstFileA((directory + "\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            ::DeleteFileA((directory + "\\" + entry.cFileName).c_str());
        } while (::FindNextFileA(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryA(directory.c_str());
}

// A mains supply and one battery, as the kernel shows them: charges in µAh, the current
// in µA, the voltage in µV.
struct Supplies {
    const char* what;
    bool mains;
    const char* online;
    bool battery;
    const char* status;
    long chargeNow;
    long chargeFull;
    long currentNow;
};

void WriteSupplies(const Supplies& s)
{
    RemoveSupply("AC");
    RemoveSupply("BAT0");
    if (s.mains) {
        WriteAttribute("AC", "type", "Mains");
        WriteAttribute("AC", "online", s.online);
    }
    if (s.battery) {
        WriteAttribute("BAT0", "type", "Battery");
        WriteAttribute("BAT0", "present", "1");
        WriteAttribute("BAT0", "status", s.status);
        WriteAttribute("BAT0", "charge_now", std::to_string(s.chargeNow));
        WriteAttribute("BAT0", "charge_full", std::to_string(s.chargeFull));
        WriteAttribute("BAT0", "charge_full_design", std::to_string(s.chargeFull));
        WriteAttribute("BAT0", "current_now", std::to_string(s.currentNow));
        WriteAttribute("BAT0", "voltage_now", "12000000");
    }
}

TEST(PowerSupply, TheSystemsReportReachesTheCoresRecord)
{
    ASSERT_TRUE(IsPrivateTree()) << "run through run-with-power-supply.sh";
    struct Case {
        Supplies supplies;
        std::uint8_t line, flag, percent;
        std::int32_t life;
    };
    const Case cases[] = {
        // 1.8 Ah of 3 Ah at 1 A: 60 %, 1.8 h = 6480 s left.
        {{"60 % discharging", true, "0", true, "Discharging", 1800000, 3000000, 1000000}, 0, 0, 60, 6480},
        {{"60 % charging", true, "1", true, "Charging", 1800000, 3000000, 1000000}, 1, 8, 60, -1},
        {{"80 % discharging", true, "0", true, "Discharging", 2400000, 3000000, 2000000}, 0, 1, 80, 4320},
        {{"20 % discharging", true, "0", true, "Discharging", 600000, 3000000, 1000000}, 0, 2, 20, 2160},
        {{"3 % discharging", true, "0", true, "Discharging", 90000, 3000000, 1000000}, 0, 6, 3, 324},
        {{"no battery, on mains", true, "1", false, "", 0, 0, 0}, 1, 128, 255, -1},
    };
    for (const Case& c : cases) {
        WriteSupplies(c.supplies);
        PowerStatusRecord status;
        ASSERT_TRUE(CSystemPowerSource().ReadPowerStatus(status)) << c.supplies.what;
        EXPECT_EQ(status.ACLineStatus, c.line) << c.supplies.what;
        EXPECT_EQ(status.BatteryFlag, c.flag) << c.supplies.what;
        EXPECT_EQ(status.BatteryLifePercent, c.percent) << c.supplies.what;
        EXPECT_EQ(status.BatteryLifeTime, c.life) << c.supplies.what;
    }
}

}  // namespace

}  // namespace voltrace
