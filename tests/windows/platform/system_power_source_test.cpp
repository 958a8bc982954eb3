// SPDX-License-Identifier: MIT
#include "windows/platform/system_power_source.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace voltrace {

namespace {

// What the scripted system call answers next.
SYSTEM_POWER_STATUS s_answer{};
// Shared by the tests in this process, so a test using the scripted call sets it before reading
// and does not depend on test order.
BOOL s_succeeds = TRUE;
// Carries over from earlier reads, so a test must zero it before checking the count.
int s_calls = 0;

BOOL WINAPI ScriptedGetSystemPowerStatus(LPSYSTEM_POWER_STATUS status)
{
    ++s_calls;
    // On failure the caller's record stays unwritten, as the failed-read test needs.
    if (s_succeeds) {
        *status = s_answer;
    }
    return s_succeeds;
}

SYSTEM_POWER_STATUS SystemRecord(BYTE line, BYTE flag, BYTE percent, DWORD life, DWORD fullLife)
{
    SYSTEM_POWER_STATUS status{};
    status.ACLineStatus = line;
    status.BatteryFlag = flag;
    status.BatteryLifePercent = percent;
    status.Reserved1 = 1;  // not part of the reading
    status.BatteryLifeTime = life;
    status.BatteryFullLifeTime = fullLife;
    return status;
}

TEST(SystemPowerSource, CopiesEveryFieldAndTakesTheTimesAsSigned)
{
    struct Case {
        SYSTEM_POWER_STATUS system;
        std::uint8_t line, flag, percent;
        std::int32_t life, fullLife;
    };
    // The system's times are unsigned and the record's are signed with the same bits: 0xFFFFFFFF,
    // which is also BATTERY_LIFE_UNKNOWN, must arrive as -1, and 0x80000000 as INT32_MIN. The last
    // row holds both sides of the sign change.
    const Case cases[] = {
        {SystemRecord(0, 0, 60, 6480, 10800), 0, 0, 60, 6480, 10800},
        {SystemRecord(1, 9, 100, BATTERY_LIFE_UNKNOWN, BATTERY_LIFE_UNKNOWN), 1, 9, 100, -1, -1},
        {SystemRecord(255, 255, 255, 0xFFFFFFFFu, 0xFFFFFFFFu), 255, 255, 255, -1, -1},
        {SystemRecord(1, 128, 255, 0, 0), 1, 128, 255, 0, 0},
        {SystemRecord(0, 6, 3, 0x7FFFFFFFu, 0x80000000u), 0, 6, 3, 0x7FFFFFFF, INT32_MIN},
    };
    for (const Case& c : cases) {
        s_answer = c.system;
        s_succeeds = TRUE;
        PowerStatusRecord status;
        ASSERT_TRUE(CSystemPowerSource(ScriptedGetSystemPowerStatus).ReadPowerStatus(status));
        EXPECT_EQ(status.ACLineStatus, c.line);
        EXPECT_EQ(status.BatteryFlag, c.flag);
        EXPECT_EQ(status.BatteryLifePercent, c.percent);
        EXPECT_EQ(status.BatteryLifeTime, c.life);
        EXPECT_EQ(status.BatteryFullLifeTime, c.fullLife);
    }
}

TEST(SystemPowerSource, AFailedCallFailsTheReadAndLeavesTheRecord)
{
    s_succeeds = FALSE;
    s_calls = 0;
    PowerStatusRecord status;
    // A value set beforehand shows whether a failed read touches the record.
    status.BatteryLifePercent = 42;
    EXPECT_FALSE(CSystemPowerSource(ScriptedGetSystemPowerStatus).ReadPowerStatus(status));
    EXPECT_EQ(status.BatteryLifePercent, 42);
    // Exactly one call, so a failure is reported without a second try.
    EXPECT_EQ(s_calls, 1);
}

TEST(SystemPowerSource, ReadsTheSystemByDefault)
{
    // Whatever the machine says, the real call answers under Wine and the copy matches it.
    SYSTEM_POWER_STATUS system{};
    ASSERT_TRUE(::GetSystemPowerStatus(&system));
    PowerStatusRecord status;
    ASSERT_TRUE(CSystemPowerSource().ReadPowerStatus(status));
    // The two times are left out of the comparison: these are two separate calls, and the system's
    // estimates may differ between them.
    EXPECT_EQ(status.ACLineStatus, system.ACLineStatus);
    EXPECT_EQ(status.BatteryFlag, system.BatteryFlag);
    EXPECT_EQ(status.BatteryLifePercent, system.BatteryLifePercent);
}

}  // namespace

}  // namespace voltrace
