// SPDX-License-Identifier: MIT
#include "linux/platform/power_supply_uevents.h"

#include <gtest/gtest.h>

#include <string>

namespace voltrace {

namespace {

using namespace std::string_literals;

TEST(PowerSupplyUevents, OnlyEventsOfThePowerSupplySubsystemCount)
{
    struct Case {
        std::string message;
        bool powerSupply;
    };
    const Case cases[] = {
        {"change@/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0\0ACTION=change\0"
         "DEVPATH=/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0\0SUBSYSTEM=power_supply\0"
         "POWER_SUPPLY_NAME=BAT0\0SEQNUM=4242\0"s,
         true},
        // The subsystem as the last string, without its closing NUL.
        {"add@/devices/platform/usb/power_supply/ucsi\0ACTION=add\0SUBSYSTEM=power_supply"s, true},
        {"add@/devices/pci0000:00/usb1/1-1\0ACTION=add\0SUBSYSTEM=usb\0DEVTYPE=usb_device\0"s, false},
        // A value that only mentions the subsystem is not it.
        {"change@/devices/x\0ACTION=change\0SUBSYSTEM=input\0NAME=SUBSYSTEM=power_supply\0"s, false},
        {"change@/devices/x\0SUBSYSTEM=power_supply_extra\0"s, false},
        {""s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, c.message.find('\0')));
        EXPECT_EQ(IsPowerSupplyUevent(c.message.data(), c.message.size()), c.powerSupply);
    }
}

}  // namespace

}  // namespace voltrace
