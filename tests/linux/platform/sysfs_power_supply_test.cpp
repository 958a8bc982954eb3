// SPDX-License-Identifier: MIT
#include "linux/platform/sysfs_power_supply.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/stat.h>

namespace voltrace {

namespace {

namespace fs = std::filesystem;
using Attributes = std::map<std::string, std::string>;

// A power_supply tree in a temporary directory, one folder per supply.
class SysfsTree : public testing::Test {
protected:
    // A fatal failure in here makes googletest skip the test body, so no test writes files below
    // an empty root.
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array,
        // not a pointer to a string literal.
        char pattern[] = "/tmp/voltrace-sysfs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    // Links are removed as links and never followed, so the trees with symlinks, the
    // self-referring one included, go away like the others.
    void TearDown() override { fs::remove_all(root); }

    // Creates the folder with any missing parents, so a name such as "devices/BAT0" works. A
    // second call for the same name overwrites the attributes it is given and leaves the folder's
    // other files as they were.
    void Supply(const std::string& name, const Attributes& attributes)
    {
        fs::create_directories(root / name);
        for (const auto& [attribute, value] : attributes) {
            // The temporary stream is closed at the end of the statement, so the value is in the
            // file before a reader opens it. The newline ends each value the way sysfs does.
            std::ofstream(root / name / attribute) << value << '\n';
        }
    }

    // For trees that must be readable. A failed reading is recorded as a test failure and replaced
    // by a default one, so the caller's checks still run instead of dereferencing an empty
    // optional.
    PowerReading Read()
    {
        const std::optional<PowerReading> reading = ReadSysfsPowerSupply(root.string());
        EXPECT_TRUE(reading.has_value());
        return reading.value_or(PowerReading{});
    }

    fs::path root;
};

const Attributes MAINS_ONLINE{{"type", "Mains"}, {"online", "1"}};
const Attributes MAINS_OFFLINE{{"type", "Mains"}, {"online", "0"}};

// Sysfs counts in millionths: 34200000 is 34.2 Wh, 60000000 is 60 Wh and 12000000 is 12 W. The
// capacity agrees with the energies, as 34.2 / 60 is 57 %.
const Attributes ENERGY_BATTERY{{"type", "Battery"},        {"present", "1"},
                                {"status", "Discharging"},  {"capacity", "57"},
                                {"energy_now", "34200000"}, {"energy_full", "60000000"},
                                {"power_now", "12000000"},  {"scope", "System"}};

TEST_F(SysfsTree, EnergyBasedBatteryOnBattery)
{
    Supply("AC", MAINS_OFFLINE);
    Supply("BAT0", ENERGY_BATTERY);
    const PowerReading reading = Read();
    EXPECT_EQ(reading.line, LineState::Offline);
    EXPECT_EQ(reading.battery, BatteryPresence::Present);
    EXPECT_EQ(reading.state, ChargeState::Discharging);
    EXPECT_EQ(reading.percent, 57.0);
    // The -1 stands in for a missing value, so an unknown figure fails the comparison with a
    // number that no reading here gives.
    EXPECT_DOUBLE_EQ(reading.energyWh.value_or(-1), 34.2);
    EXPECT_DOUBLE_EQ(reading.energyFullWh.value_or(-1), 60.0);
    EXPECT_DOUBLE_EQ(reading.rateW.value_or(-1), 12.0);
}

// Charge becomes energy by way of voltage_min_design: 1.5 Ah at 11.1 V is 16.65 Wh. With
// voltage_now it would be 18.45 Wh, so the two different voltages show which one was used.
TEST_F(SysfsTree, ChargeBasedBatteryUsesTheDesignVoltage)
{
    Supply("ADP1", MAINS_ONLINE);
    Supply("BAT1", {{"type", "Battery"},
                    {"status", "Charging"},
                    {"charge_now", "1500000"},
                    {"charge_full", "4000000"},
                    {"current_now", "-2000000"},
                    {"voltage_min_design", "11100000"},
                    {"voltage_now", "12300000"}});
    const PowerReading reading = Read();
    EXPECT_EQ(reading.line, LineState::Online);
    EXPECT_EQ(reading.state, ChargeState::Charging);
    EXPECT_DOUBLE_EQ(reading.percent.value_or(-1), 37.5);  // no capacity: by charge
    EXPECT_DOUBLE_EQ(reading.energyWh.value_or(-1), 1.5 * 11.1);
    EXPECT_DOUBLE_EQ(reading.energyFullWh.value_or(-1), 4.0 * 11.1);
    EXPECT_DOUBLE_EQ(reading.rateW.value_or(-1), 2.0 * 11.1);  // the sign is dropped
}

// The ratio of two charges needs no voltage, so 1 of 4 Ah still gives 25 %. Watt-hours and watts
// cannot be derived from ampere figures alone and have to stay unknown rather than be guessed.
TEST_F(SysfsTree, ChargeBasedBatteryWithoutVoltageGivesOnlyThePercentage)
{
    Supply("BAT0", {{"type", "Battery"},
                    {"status", "Discharging"},
                    {"charge_now", "1000000"},
                    {"charge_full", "4000000"},
                    {"current_now", "500000"}});
    const PowerReading reading = Read();
    EXPECT_DOUBLE_EQ(reading.percent.value_or(-1), 25.0);
    EXPECT_FALSE(reading.energyWh);
    EXPECT_FALSE(reading.rateW);
    EXPECT_EQ(reading.line, LineState::Offline);  // no supply listed: the battery says
}

TEST_F(SysfsTree, TwoBatteriesCombineByEnergy)
{
    Supply("AC", MAINS_OFFLINE);
    // A machine that drains its batteries in turn: one discharges, the other waits.
    Supply("BAT0", {{"type", "Battery"},
                    {"status", "Discharging"},
                    {"capacity", "50"},
                    {"energy_now", "20000000"},
                    {"energy_full", "40000000"},
                    {"power_now", "10000000"}});
    Supply("BAT1", {{"type", "Battery"},
                    {"status", "Not charging"},
                    {"capacity", "90"},
                    {"energy_now", "18000000"},
                    {"energy_full", "20000000"},
                    {"power_now", "0"}});
    const PowerReading reading = Read();
    // One discharging battery decides the state, although the other one reports that it is not
    // charging.
    EXPECT_EQ(reading.state, ChargeState::Discharging);
    EXPECT_DOUBLE_EQ(reading.percent.value_or(-1), 38.0 / 60.0 * 100.0);  // not the mean of 50 and 90
    EXPECT_DOUBLE_EQ(reading.energyWh.value_or(-1), 38.0);
    EXPECT_DOUBLE_EQ(reading.energyFullWh.value_or(-1), 60.0);
    EXPECT_DOUBLE_EQ(reading.rateW.value_or(-1), 10.0);
}

// An active state, charging or discharging, wins over a full battery. Full needs both to be full,
// and one unknown battery next to a full one leaves the pair unknown.
TEST_F(SysfsTree, CombinedStateOfTwoBatteries)
{
    struct Case {
        const char *first, *second;
        ChargeState combined;
    };
    const Case cases[] = {
        {"Charging", "Full", ChargeState::Charging}, {"Full", "Discharging", ChargeState::Discharging},
        {"Full", "Full", ChargeState::Full},         {"Full", "Not charging", ChargeState::NotCharging},
        {"Unknown", "Full", ChargeState::Unknown},
    };
    for (const Case& c : cases) {
        // Both status files are overwritten for each case, so one tree serves them all without
        // being cleared.
        Supply("BAT0", {{"type", "Battery"}, {"status", c.first}});
        Supply("BAT1", {{"type", "Battery"}, {"status", c.second}});
        EXPECT_EQ(Read().state, c.combined) << c.first << " + " << c.second;
    }
}

// Leaving out both batteries must end in Absent, with neither the 10 % of the peripheral nor the 0
// % of the empty bay showing up as the machine's charge.
TEST_F(SysfsTree, PeripheralBatteriesAndAbsentBatteriesAreIgnored)
{
    Supply("AC", MAINS_ONLINE);
    Supply("hidpp_battery_0",
           {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "10"}});
    Supply("BAT1", {{"type", "Battery"}, {"present", "0"}, {"capacity", "0"}});
    const PowerReading reading = Read();
    EXPECT_EQ(reading.battery, BatteryPresence::Absent);
    EXPECT_EQ(reading.line, LineState::Online);
    EXPECT_FALSE(reading.percent);
}

// Joined by mistake, the peripheral would add 0.001 Wh, and 34.201 already fails the comparison
// with 34.2. Its charging status would likewise disturb the state.
TEST_F(SysfsTree, PeripheralNextToTheSystemBatteryDoesNotJoinIt)
{
    Supply("BAT0", ENERGY_BATTERY);
    Supply("hid-mouse-battery", {{"type", "Battery"},
                                 {"scope", "Device"},
                                 {"status", "Charging"},
                                 {"capacity", "10"},
                                 {"energy_now", "1000"},
                                 {"energy_full", "2000"}});
    const PowerReading reading = Read();
    EXPECT_EQ(reading.state, ChargeState::Discharging);
    EXPECT_EQ(reading.percent, 57.0);
    EXPECT_DOUBLE_EQ(reading.energyWh.value_or(-1), 34.2);
}

// One online supply of either type is enough for Online, even beside mains that are off. A missing
// or unparsable "online" gives Unknown instead of passing for 0.
TEST_F(SysfsTree, LineStatusFromMainsAndUsb)
{
    struct Case {
        const char* name;
        std::map<std::string, Attributes> supplies;
        LineState line;
    };
    const Attributes usbOnline{{"type", "USB"}, {"online", "1"}};
    const Attributes usbOffline{{"type", "USB"}, {"online", "0"}};
    const Case cases[] = {
        {"MainsOnline", {{"AC", MAINS_ONLINE}}, LineState::Online},
        {"MainsOffline", {{"AC", MAINS_OFFLINE}}, LineState::Offline},
        {"UsbPowerWithMainsOff",
         {{"AC", MAINS_OFFLINE}, {"ucsi-source-psy-1", usbOnline}},
         LineState::Online},
        {"UsbOnlyOffline", {{"ucsi-source-psy-1", usbOffline}}, LineState::Offline},
        {"MainsWithoutOnline", {{"AC", {{"type", "Mains"}}}}, LineState::Unknown},
        {"GarbageOnline", {{"AC", {{"type", "Mains"}, {"online", "yes"}}}}, LineState::Unknown},
    };
    for (const Case& c : cases) {
        // Supply only adds and overwrites, so a supply left from the case before, such as the USB
        // one, would count in the next. Each case therefore starts from an empty tree.
        fs::remove_all(root);
        fs::create_directories(root);
        Supply("BAT0", {{"type", "Battery"}, {"capacity", "50"}});  // status unknown: says nothing
        for (const auto& [name, attributes] : c.supplies) {
            Supply(name, attributes);
        }
        EXPECT_EQ(Read().line, c.line) << c.name;
    }
}

// Each value fails in its own way: an unknown word, a negative percentage, trailing letters, an
// empty file and a number too large for 64 bits. Read as zero, they would show a drained battery,
// so each has to come out as unknown while the battery itself stays present.
TEST_F(SysfsTree, GarbageAttributesAreUnknownNotZero)
{
    Supply("BAT0", {{"type", "Battery"},
                    {"status", "Exploding"},
                    {"capacity", "-4"},
                    {"energy_now", "12abc"},
                    {"energy_full", ""},
                    {"power_now", "99999999999999999999999"}});
    const PowerReading reading = Read();
    EXPECT_EQ(reading.battery, BatteryPresence::Present);
    EXPECT_EQ(reading.state, ChargeState::Unknown);
    EXPECT_FALSE(reading.percent);
    EXPECT_FALSE(reading.energyWh);
    EXPECT_FALSE(reading.energyFullWh);
    EXPECT_FALSE(reading.rateW);
}

// There is no capacity file, so the percentage could only come from the division 1 / 0, which
// gives infinity for doubles. It must be left out instead.
TEST_F(SysfsTree, ZeroFullEnergyGivesNoPercentage)
{
    Supply("BAT0", {{"type", "Battery"}, {"energy_now", "1000000"}, {"energy_full", "0"}});
    EXPECT_FALSE(Read().percent);
}

// A missing "present" attribute counts as present. With neither a status nor another supply there
// is nothing to tell the line from, so it is Unknown, unlike the tree without any battery, which
// reads as Online.
TEST_F(SysfsTree, BatteryWithOnlyItsTypeIsPresentButSaysNothing)
{
    Supply("BAT0", {{"type", "Battery"}});
    const PowerReading reading = Read();
    EXPECT_EQ(reading.battery, BatteryPresence::Present);
    EXPECT_EQ(reading.line, LineState::Unknown);
    EXPECT_FALSE(reading.percent);
    EXPECT_FALSE(reading.rateW);
}

// A readable tree with nothing in it is a valid answer: a machine that runs without a battery must
// be on external power.
TEST_F(SysfsTree, EmptyTreeIsAMachineWithoutBattery)
{
    const PowerReading reading = Read();
    EXPECT_EQ(reading.battery, BatteryPresence::Absent);
    EXPECT_EQ(reading.line, LineState::Online);
}

// A root that does not exist gives no reading at all. The caller can thus tell a missing tree from
// an empty one, which reports an absent battery.
TEST_F(SysfsTree, MissingTreeCannotBeRead)
{
    EXPECT_FALSE(ReadSysfsPowerSupply((root / "nowhere").string()));
}

TEST_F(SysfsTree, PipeInPlaceOfAnAttributeDoesNotHoldTheReader)
{
    Supply("BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"energy_full", "50000000"}});
    // The pipe has no writer, so a blocking open for reading would hang the test rather than fail
    // it. The regular files around it must still be read, hence the 80 % below.
    ASSERT_EQ(::mkfifo((root / "BAT0" / "energy_now").c_str(), 0600), 0);
    const PowerReading reading = Read();  // would wait for a writer forever if opened plainly
    EXPECT_EQ(reading.percent, 80.0);
    EXPECT_FALSE(reading.energyWh);
}

TEST_F(SysfsTree, SymlinkedSupplyFoldersAreFollowed)
{
    // The real tree is made of links into /sys/devices.
    fs::create_directories(root / "devices");
    Supply("devices/BAT0", ENERGY_BATTERY);
    fs::create_directories(root / "class");
    // The link holds the absolute target path, since root is absolute. A relative target would be
    // resolved from the "class" folder. Only that folder is handed to the reader, so BAT0 can be
    // reached through the link alone.
    fs::create_directory_symlink(root / "devices" / "BAT0", root / "class" / "BAT0");
    const std::optional<PowerReading> reading = ReadSysfsPowerSupply((root / "class").string());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->percent, 57.0);
}

// The charges alone cannot supply the energy either, as there is no voltage, so the failed lookup
// has to end in an unknown energy while the capacity of 64 % is still read.
TEST_F(SysfsTree, AnAttributeThatCannotBeLookedUpIsUnknownNotAnException)
{
    // A link that points at itself makes every lookup of it fail with ELOOP. The reader
    // runs on a worker thread, where an escaping exception would end the program.
    Supply("BAT0",
           {{"type", "Battery"}, {"capacity", "64"}, {"charge_now", "2000000"}, {"charge_full", "4000000"}});
    fs::create_symlink(root / "BAT0" / "energy_now", root / "BAT0" / "energy_now");
    std::optional<PowerReading> reading;
    EXPECT_NO_THROW(reading = ReadSysfsPowerSupply(root.string()));
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->battery, BatteryPresence::Present);
    EXPECT_EQ(reading->percent, 64.0);
    EXPECT_FALSE(reading->energyWh);
}

// The attribute files stay open between readings: a reading takes each value as it is
// now, and the tree is listed again only when asked, when it is due, or until it exists.
TEST_F(SysfsTree, KeptOpenFilesGiveTheValuesOfEachReadingWithoutListingTheTreeAgain)
{
    Supply("AC", MAINS_OFFLINE);
    Supply("BAT0", ENERGY_BATTERY);
    // The first Read lists the tree and is the one scan that ScanCount reports at the end.
    CSysfsSupplyFiles files(root.string());
    ASSERT_TRUE(files.Read());

    // Rewritten in place, as the kernel's values change under a file kept open.
    std::ofstream(root / "BAT0" / "capacity") << "41\n";
    // Opening for output truncates the same file instead of replacing it, so a reader that holds
    // it open sees the new text. A new file renamed over the old one would leave that reader with
    // the old contents.
    std::ofstream(root / "BAT0" / "status") << "Charging\n";
    std::ofstream(root / "AC" / "online") << "1\n";
    const std::optional<PowerReading> reading = files.Read();
    ASSERT_TRUE(reading);
    // The energies still say 34.2 / 60, or 57 %, so 41 shows that the capacity file was read again
    // and takes precedence over the ratio.
    EXPECT_EQ(reading->percent, 41.0);
    EXPECT_EQ(reading->state, ChargeState::Charging);
    EXPECT_EQ(reading->line, LineState::Online);
    EXPECT_EQ(files.ScanCount(), 1);
}

// The folder and its other files stay in place and only "present" changes. A battery that is left
// out must still be watched, because it has to come back at the next reading without a new scan.
TEST_F(SysfsTree, ABatteryTakenOutOfItsBayIsLeftOutAtTheNextReading)
{
    Supply("BAT0", ENERGY_BATTERY);
    CSysfsSupplyFiles files(root.string());
    ASSERT_EQ(files.Read().value_or(PowerReading{}).battery, BatteryPresence::Present);
    std::ofstream(root / "BAT0" / "present") << "0\n";
    EXPECT_EQ(files.Read().value_or(PowerReading{}).battery, BatteryPresence::Absent);
    std::ofstream(root / "BAT0" / "present") << "1\n";
    EXPECT_EQ(files.Read().value_or(PowerReading{}).percent, 57.0);
    EXPECT_EQ(files.ScanCount(), 1);
}

TEST_F(SysfsTree, ASupplyAddedLaterIsFoundOnceARescanIsAskedForOrDue)
{
    struct Case {
        const char* name;
        // Sixty seconds cannot pass within a case, so no scan falls due by itself. With zero
        // seconds each reading is already due for one.
        std::chrono::seconds interval;
        bool askForRescan;
        bool found;
    };
    const Case cases[] = {
        {"neither asked nor due", std::chrono::seconds(60), false, false},
        {"asked for (a uevent)", std::chrono::seconds(60), true, true},
        {"due by the interval", std::chrono::seconds(0), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        Supply("BAT0", ENERGY_BATTERY);
        // A new object for each case starts its count afresh, so 1 means only the first reading
        // listed the tree and 2 means the second did so too.
        CSysfsSupplyFiles files(root.string(), c.interval);
        ASSERT_EQ(files.Read().value_or(PowerReading{}).line, LineState::Offline);  // from the battery
        Supply("AC", MAINS_ONLINE);
        if (c.askForRescan) {
            files.RequestRescan();
        }
        const std::optional<PowerReading> reading = files.Read();
        ASSERT_TRUE(reading);
        // Unless the tree is listed again, the new AC folder goes unseen and the line is still
        // derived from the discharging battery.
        EXPECT_EQ(reading->line, c.found ? LineState::Online : LineState::Offline);
        EXPECT_EQ(files.ScanCount(), c.found ? 2 : 1);
    }
}

// No rescan is asked for between the two readings, so the failed first listing must itself lead to
// another attempt and must not count as a finished scan.
TEST_F(SysfsTree, ATreeThatCannotBeReadYetIsLookedForAgainAtEveryReading)
{
    CSysfsSupplyFiles files((root / "later").string());
    EXPECT_FALSE(files.Read());
    Supply("later/BAT0", ENERGY_BATTERY);
    const std::optional<PowerReading> reading = files.Read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->percent, 57.0);
}

// Wear as each kind of battery tells it; the name and identity ride along.
TEST_F(SysfsTree, WearOfEnergyAndChargeBatteries)
{
    // Works on a copy, as the shared constant serves other tests. Its energy_full of 60 Wh is
    // lowered to 45.2 Wh to give a worn battery.
    Attributes energy = ENERGY_BATTERY;
    energy["energy_full_design"] = "52000000";
    energy["energy_full"] = "45200000";
    energy["cycle_count"] = "312";
    // The leading blank has to come through unchanged, so text attributes are not trimmed at the
    // front.
    energy["serial_number"] = " 4711";
    energy["model_name"] = "5B10W13930";
    Supply("BAT0", energy);
    Supply("BAT1", {{"type", "Battery"},
                    {"status", "Discharging"},
                    {"charge_now", "1500000"},
                    {"charge_full", "3600000"},
                    {"charge_full_design", "4000000"},
                    {"voltage_min_design", "11100000"},
                    {"voltage_now", "12600000"},
                    {"model_name", "LNV-45N1"}});
    const PowerReading reading = Read();
    // Fatal, because the two elements are accessed by index right after it.
    ASSERT_EQ(reading.wear.size(), 2u);
    // A directory lists its entries in no set order, so finding BAT0 first depends on the reader
    // putting the batteries in order.
    const BatteryWear& first = reading.wear[0];
    const BatteryWear& second = reading.wear[1];
    EXPECT_EQ(first.name, "BAT0");
    EXPECT_DOUBLE_EQ(first.fullWh.value_or(-1), 45.2);
    EXPECT_DOUBLE_EQ(first.designWh.value_or(-1), 52.0);
    EXPECT_EQ(first.cycles, 312);
    EXPECT_EQ(first.serial, " 4711");
    EXPECT_EQ(first.model, "5B10W13930");
    // Charge times the design voltage, never the present one.
    EXPECT_EQ(second.name, "BAT1");
    // 3.6 Ah at 11.1 V is 39.96 Wh. The present 12.6 V would give 45.36 Wh and make the wear move
    // with the state of charge.
    EXPECT_DOUBLE_EQ(second.fullWh.value_or(-1), 3.6 * 11.1);
    EXPECT_DOUBLE_EQ(second.designWh.value_or(-1), 4.0 * 11.1);
    EXPECT_FALSE(second.cycles);
    // The second battery has no serial number, so its key comes from the model alone.
    EXPECT_EQ(WearKey(second), "LNV-45N1");
}

// One change to ENERGY_BATTERY, whose full energy is 60 Wh, and which of the three wear figures
// must still be known after it.
struct WearFileCase {
    const char* what;
    Attributes attributes;
    bool fullKnown, designKnown, cyclesKnown;
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class SysfsWearFiles : public SysfsTree, public testing::WithParamInterface<WearFileCase> {};

TEST_P(SysfsWearFiles, NonsenseIsUnknown)
{
    Attributes battery = ENERGY_BATTERY;
    for (const auto& [attribute, value] : GetParam().attributes) {
        battery[attribute] = value;
    }
    for (auto it = battery.begin(); it != battery.end();) {
        it = it->second == "<none>" ? battery.erase(it) : std::next(it);
    }
    Supply("BAT0", battery);
    const PowerReading reading = Read();
    ASSERT_EQ(reading.wear.size(), 1u);
    EXPECT_EQ(reading.wear[0].fullWh.has_value(), GetParam().fullKnown) << GetParam().what;
    EXPECT_EQ(reading.wear[0].designWh.has_value(), GetParam().designKnown) << GetParam().what;
    EXPECT_EQ(reading.wear[0].cycles.has_value(), GetParam().cyclesKnown) << GetParam().what;
}

// The limit is tested from both sides: 60 Wh of a 39 Wh design is about 154 % and makes both
// figures unknown, while 60 of 40 is exactly 150 % and is kept. A missing, zero or garbled design
// leaves the full energy known. "7e7" counts as garbage although it would equal 70000000 as a
// floating-point number.
INSTANTIATE_TEST_SUITE_P(
    Wear, SysfsWearFiles,
    testing::Values(
        WearFileCase{
            "all there", {{"energy_full_design", "70000000"}, {"cycle_count", "5"}}, true, true, true},
        WearFileCase{"no design", {{"cycle_count", "5"}}, true, false, true},
        WearFileCase{"design zero", {{"energy_full_design", "0"}}, true, false, false},
        WearFileCase{"full over 150 % of design", {{"energy_full_design", "39000000"}}, false, false, false},
        WearFileCase{"full just at 150 % of design", {{"energy_full_design", "40000000"}}, true, true, false},
        WearFileCase{"negative cycles",
                     {{"energy_full_design", "70000000"}, {"cycle_count", "-1"}},
                     true,
                     true,
                     false},
        WearFileCase{"garbage", {{"energy_full_design", "7e7"}, {"cycle_count", "many"}}, true, false, false},
        WearFileCase{
            "no full", {{"energy_full", "<none>"}, {"energy_full_design", "70000000"}}, false, true, false}),
    [](const testing::TestParamInfo<WearFileCase>& info) {
        // googletest accepts only letters, digits and underscores in these names, and they must
        // differ within the suite. "no design" becomes "no_design".
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            // isalnum is undefined for negative values other than EOF, which a plain char can
            // hold, hence the cast.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

}  // namespace

}  // namespace voltrace
