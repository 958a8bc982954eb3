// SPDX-License-Identifier: MIT
#include "tests/linux/platform/dbus_fixture.h"
#include "tests/support/fake_clock.h"
#include "linux/platform/system_power_source.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace voltrace {

namespace {

namespace fs = std::filesystem;

const QString UPOWER = QStringLiteral("org.freedesktop.UPower");
const QString LOGIND = QStringLiteral("org.freedesktop.login1");

// The cases fill this by position, so the order of the fields matters. Type 2 is a battery; state
// 1 is charging, 2 discharging, 4 fully charged and 5 pending charge. onBattery is a property of
// the daemon, not of the device.
struct DisplayDevice {
    unsigned type, state;
    double percent, energy, energyFull, rate;
    bool present;
    bool onBattery;
};

// Python for the UPower mock: the display device and OnBattery.
QString SetUpUPower(const DisplayDevice& d)
{
    // The number format always writes a decimal point, so 57 arrives as 57.000 and Python makes a
    // float of it, not an integer. The dbus.UInt32 wrappers fix the D-Bus type, which Python would
    // otherwise choose itself.
    return QStringLiteral("m = mock(system, 'org.freedesktop.UPower', '/org/freedesktop/UPower')\n"
                          "m.SetupDisplayDevice(dbus.UInt32(%1), dbus.UInt32(%2), %3, %4, %5, %6, "
                          "dbus.Int64(0), dbus.Int64(0), %7, '', dbus.UInt32(1))\n"
                          "props = dbus.Interface(system.get_object('org.freedesktop.UPower', "
                          "'/org/freedesktop/UPower'),"
                          " 'org.freedesktop.DBus.Properties')\n"
                          "props.Set('org.freedesktop.UPower', 'OnBattery', %8)\n")
        .arg(d.type)
        .arg(d.state)
        .arg(d.percent, 0, 'f', 3)
        .arg(d.energy, 0, 'f', 3)
        .arg(d.energyFull, 0, 'f', 3)
        .arg(d.rate, 0, 'f', 3)
        .arg(d.present ? "True" : "False")
        .arg(d.onBattery ? "True" : "False");
}

// Only builds the script; nothing changes until it is handed to buses.Python. The value is pasted
// in as Python source, so the caller picks its D-Bus type, as in dbus.Double(32.0), or a wrong one
// on purpose.
QString SetDisplayDeviceProperty(const QString& name, const QString& pythonValue)
{
    return QStringLiteral(
               "mock(system, 'org.freedesktop.UPower', '/org/freedesktop/UPower').SetDeviceProperties("
               "'/org/freedesktop/UPower/devices/DisplayDevice', {'%1': %2})\n")
        .arg(name, pythonValue);
}

// The figures agree with each other: 34.2 of 60 Wh is 57 %, and at 12 W that lasts 10260 seconds.
const DisplayDevice DISCHARGING_57{2, 2, 57.0, 34.2, 60.0, 12.0, true, true};

class UPowerSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(buses.Ready());
        // Only the path is set here. Until WriteSysfsBattery creates the folder, a source has no
        // tree to fall back on.
        sysfsRoot = (fs::path(buses.Dir().toStdString()) / "power_supply").string();
    }

    // Gives null if the mock did not start, so callers assert on the result. The last argument is
    // also the name under which CountLogLines later finds this mock's log.
    QProcess* StartUPower(const DisplayDevice& device)
    {
        QProcess* upower = buses.StartMock({QStringLiteral("--template"), QStringLiteral("upower")}, UPOWER,
                                           true, QStringLiteral("upower"));
        if (upower) {
            buses.Python(SetUpUPower(device));
        }
        return upower;
    }

    // The source uses the fixture's bus, tree path and clock. Tests hold it in a local variable,
    // so it is destroyed before those members are.
    std::unique_ptr<CSystemPowerSource> MakeSource()
    {
        return std::make_unique<CSystemPowerSource>(buses.System(), sysfsRoot, clock);
    }

    // Reads until a read succeeds and matches; returns the last status seen.
    bool ReadUntil(CSystemPowerSource& source, const std::function<bool(const PowerStatusRecord&)>& wanted,
                   PowerStatusRecord& status, int timeoutMs = 8000)
    {
        // The condition is evaluated only after a successful read, so it never judges a status
        // that a failed read left behind. The status belongs to the caller, who can check its
        // other fields afterwards.
        return WaitUntil([&] { return source.ReadPowerStatus(status) && wanted(status); }, timeoutMs);
    }

    // The tree holds 30 % and the UPower mocks use other values, so the percentage waited for also
    // tells which of the two answered.
    bool ReadPercent(CSystemPowerSource& source, int percent, PowerStatusRecord& status)
    {
        return ReadUntil(
            source, [percent](auto& s) { return s.BatteryLifePercent == percent; }, status);
    }

    // A sysfs tree with one battery at 30 % on battery power.
    void WriteSysfsBattery()
    {
        // 18 of 60 Wh is 30 %, and 9 W drains it in two hours. The mains supply is written as
        // offline to match the discharging battery.
        const fs::path battery = fs::path(sysfsRoot) / "BAT0";
        fs::create_directories(battery);
        const std::pair<const char*, const char*> attributes[] = {
            {"type", "Battery"},        {"status", "Discharging"},   {"capacity", "30"},
            {"energy_now", "18000000"}, {"energy_full", "60000000"}, {"power_now", "9000000"}};
        for (const auto& [name, value] : attributes) {
            std::ofstream(battery / name) << value << '\n';
        }
        fs::create_directories(fs::path(sysfsRoot) / "AC");
        std::ofstream(fs::path(sysfsRoot) / "AC" / "type") << "Mains\n";
        std::ofstream(fs::path(sysfsRoot) / "AC" / "online") << "0\n";
    }

    TestBuses buses;
    std::string sysfsRoot;  // absent unless a test writes it
    // Moved by hand with Advance, so tests can pass long gaps and settling times without waiting
    // for them.
    FakeClock clock;
};

// The expected fields of a PowerStatusRecord. The two lives are in seconds, and -1 means unknown.
struct StatusCase {
    const char* name;
    DisplayDevice device;
    int ac, flag, percent, life, fullLife;
};

// googletest prints a parameter through this operator. Without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const StatusCase& c)
{
    return out << c.name;
}

class UPowerStatusTest : public UPowerSourceTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(UPowerStatusTest, MapsTheDisplayDevice)
{
    const StatusCase& c = GetParam();
    ASSERT_TRUE(StartUPower(c.device));
    auto source = MakeSource();
    PowerStatusRecord status;
    // Waits for the first read that succeeds and then checks that one as it is. A source that
    // answered before it had all the properties would fail here.
    ASSERT_TRUE(WaitUntil([&] { return source->ReadPowerStatus(status); }, 8000));
    EXPECT_EQ(status.ACLineStatus, c.ac);
    EXPECT_EQ(status.BatteryFlag, c.flag);
    EXPECT_EQ(status.BatteryLifePercent, c.percent);
    EXPECT_EQ(status.BatteryLifeTime, c.life);
    EXPECT_EQ(status.BatteryFullLifeTime, c.fullLife);
}

// Times follow from energy and rate: 34.2 Wh at 12 W is 10260 s, and the full 60 Wh is 18000 s. In
// the critical case 2.04 Wh at 10.2 W is 720 s, 60 Wh is 21176.47 s cut to 21176, and 3.4 %
// becomes 3. Flag 9 is high (1) plus charging (8), 6 is low (2) plus critical (4), and 128 means
// no battery. At 57 % the flag is 0, neither high nor low. Charging and full batteries have no
// lifetime, hence -1.
INSTANTIATE_TEST_SUITE_P(
    States, UPowerStatusTest,
    testing::Values(StatusCase{"DischargingAt57", DISCHARGING_57, 0, 0, 57, 10260, 18000},
                    StatusCase{"Charging", {2, 1, 80.0, 48.0, 60.0, 20.0, true, false}, 1, 9, 80, -1, -1},
                    StatusCase{
                        "FullyCharged", {2, 4, 100.0, 60.0, 60.0, 0.0, true, false}, 1, 1, 100, -1, -1},
                    StatusCase{"NoBattery", {0, 0, 0.0, 0.0, 0.0, 0.0, false, false}, 1, 128, 255, -1, -1},
                    // PendingCharge on external power: held by a charge limit.
                    StatusCase{"ChargeLimit", {2, 5, 80.0, 48.0, 60.0, 0.0, true, false}, 1, 1, 80, -1, -1},
                    StatusCase{"Critical", {2, 2, 3.4, 2.04, 60.0, 10.2, true, true}, 0, 6, 3, 720, 21176}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

TEST_F(UPowerSourceTest, PropertyChangeReachesTheNextTickWithoutARoundTrip)
{
    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 57, status));
    // The mock logs each call it receives, so the number of these lines is the number of round
    // trips for the device's properties.
    const QString getAll = QStringLiteral("GetAll /org/freedesktop/UPower/devices/DisplayDevice");
    EXPECT_EQ(buses.CountLogLines(QStringLiteral("upower"), getAll), 1);

    buses.Python(SetDisplayDeviceProperty(QStringLiteral("Percentage"), QStringLiteral("dbus.Double(32.0)")));
    ASSERT_TRUE(ReadPercent(*source, 32, status));
    EXPECT_EQ(status.BatteryFlag, BATTERY_BIT_LOW);

    // Pump runs the event loop between the reads, so a call that a read had queued would reach the
    // mock and raise the counts checked below.
    for (int tick = 0; tick < 20; ++tick) {
        ASSERT_TRUE(source->ReadPowerStatus(status));
        Pump(10);
    }
    EXPECT_EQ(buses.CountLogLines(QStringLiteral("upower"), getAll), 1);
    // The blank at the end of the pattern keeps it from matching the longer path of the display
    // device, so only calls to the daemon's own object are counted.
    EXPECT_EQ(
        buses.CountLogLines(QStringLiteral("upower"), QStringLiteral("GetAll /org/freedesktop/UPower ")), 1);

    // A property announced only as invalidated is fetched again, and reads go on meanwhile.
    buses.Python(QStringLiteral(
        "system.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower/devices/DisplayDevice')"
        ".EmitSignal('org.freedesktop.DBus.Properties', 'PropertiesChanged', 'sa{sv}as',"
        " ['org.freedesktop.UPower.Device', dbus.Dictionary({}, signature='sv'), ['Percentage']],"
        " dbus_interface='org.freedesktop.DBus.Mock')\n"));
    // The signal names Percentage but brings no value, so a second GetAll has to follow. The inner
    // expectation runs at each attempt and demands that reads keep succeeding while that answer is
    // on its way.
    EXPECT_TRUE(WaitUntil([&] {
        EXPECT_TRUE(source->ReadPowerStatus(status));
        return buses.CountLogLines(QStringLiteral("upower"), getAll) == 2;
    }));
}

TEST_F(UPowerSourceTest, ChangesAreToldWithoutAnyRead)
{
    WriteSysfsBattery();
    QProcess* upower = StartUPower(DISCHARGING_57);
    ASSERT_TRUE(upower);
    auto source = MakeSource();
    // What the source holds at each of its changed() signals; nothing here reads it but
    // the handler, so only the signals bring news.
    std::vector<int> percents;
    // One entry for each signal, in step with percents, so back() is the state at the latest
    // change.
    std::vector<bool> settled, told;
    QObject::connect(source.get(), &CSystemPowerSource::changed, source.get(), [&] {
        PowerStatusRecord status;
        settled.push_back(source->UPowerSettled());
        told.push_back(source->TellsChanges());
        // Reads only while the source tells changes itself, and stores -1 otherwise. The tree's 30
        // % can therefore never be taken for news from UPower.
        percents.push_back(
            source->TellsChanges() && source->ReadPowerStatus(status) ? status.BatteryLifePercent : -1);
    });
    // The event loop has not run since the source was made, so no answer from the bus can have
    // been handled yet.
    EXPECT_FALSE(source->UPowerSettled());
    // The test for emptiness comes first because back() on an empty vector is undefined. The later
    // waits can do without it, as entries are never removed.
    ASSERT_TRUE(WaitUntil([&] { return !percents.empty() && percents.back() == 57; }));
    EXPECT_TRUE(source->UPowerSettled());

    buses.Python(SetDisplayDeviceProperty(QStringLiteral("Percentage"), QStringLiteral("dbus.Double(32.0)")));
    ASSERT_TRUE(WaitUntil([&] { return percents.back() == 32; }));

    buses.Stop(upower);
    ASSERT_TRUE(WaitUntil([&] { return !told.back(); }));
    EXPECT_TRUE(settled.back()) << "UPower's leaving is known, not waited for";
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 30, status)) << "the tree answers once UPower has gone";
    // Readings from the tree are not announced, so a user of the source has to go back to polling
    // for as long as it is the one answering.
    EXPECT_FALSE(source->TellsChanges());

    // A new mock under the same name must win the source back from the tree and turn its
    // announcements on again, without a new source being made.
    ASSERT_TRUE(StartUPower({2, 1, 90.0, 54.0, 60.0, 20.0, true, false}));
    ASSERT_TRUE(WaitUntil([&] { return percents.back() == 90; }));
    EXPECT_TRUE(told.back());
}

TEST_F(UPowerSourceTest, NoUPowerOnTheBusIsSettledAtItsFirstAnswer)
{
    WriteSysfsBattery();
    auto source = MakeSource();
    int changes = 0;
    QObject::connect(source.get(), &CSystemPowerSource::changed, source.get(), [&] { ++changes; });
    ASSERT_TRUE(WaitUntil([&] { return source->UPowerSettled(); }));
    // A lower bound only: the settling has to be announced, while the tree may bring further
    // signals.
    EXPECT_GE(changes, 1);
    EXPECT_FALSE(source->TellsChanges());
    // The tree is not read within ReadPowerStatus, so its first result can arrive after UPower has
    // been ruled out. Without this wait of up to five seconds the single read below could come too
    // early.
    EXPECT_TRUE(source->WaitForTreeReading(5000));
    PowerStatusRecord status;
    ASSERT_TRUE(source->ReadPowerStatus(status)) << "the tree's first reading is there after the wait";
    EXPECT_EQ(status.BatteryLifePercent, 30);
}

// A long gap between ticks means the times can no longer be relied on, so they are hidden until
// they settle. A source that is read only on changes may see such gaps in normal use and must keep
// them.
TEST_F(UPowerSourceTest, ReadsOnChangeKeepTheTimesAcrossLongGapsWhereTickingOnesSettle)
{
    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    for (const bool onChange : {true, false}) {
        SCOPED_TRACE(onChange ? "reads on change" : "reads at a tick");
        auto source = MakeSource();
        source->SetReadsOnChange(onChange);
        PowerStatusRecord status;
        // The times have to be showing before the gap. Otherwise the missing ones after it would
        // prove nothing.
        ASSERT_TRUE(ReadUntil(
            *source, [](auto& s) { return s.BatteryLifeTime > 0; }, status));
        // Fifty seconds past the longest gap that a ticking source accepts.
        clock.Advance(MAX_READ_GAP_SECONDS + 50);
        ASSERT_TRUE(source->ReadPowerStatus(status));
        EXPECT_EQ(status.BatteryLifeTime > 0, onChange) << status.BatteryLifeTime;
        // The remaining time is given only while the times are held back, so it is there in
        // exactly the case where they are missing.
        EXPECT_EQ(source->SecondsUntilTimesSettle().has_value(), !onChange);
    }
}

TEST_F(UPowerSourceTest, LineChangeIsFollowed)
{
    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadUntil(
        *source, [](auto& s) { return s.ACLineStatus == 0; }, status));
    // Only the daemon's OnBattery changes. The device still says it is discharging, so the new
    // line status has to come from the daemon's property.
    buses.Python(QStringLiteral(
        "dbus.Interface(system.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower'),"
        " 'org.freedesktop.DBus.Properties').Set('org.freedesktop.UPower', 'OnBattery', False)\n"));
    ASSERT_TRUE(ReadUntil(
        *source, [](auto& s) { return s.ACLineStatus == 1; }, status));
}

// A property of an unexpected type must not be converted: neither the text "lots" to 0 % nor the
// integer 1 to true.
TEST_F(UPowerSourceTest, ValuesOfTheWrongTypeAreUnknown)
{
    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 57, status));

    buses.Python(
        SetDisplayDeviceProperty(QStringLiteral("Percentage"), QStringLiteral("dbus.String('lots')")) +
        QStringLiteral(
            "dbus.Interface(system.get_object('org.freedesktop.UPower', '/org/freedesktop/UPower'),"
            " 'org.freedesktop.DBus.Properties').Set('org.freedesktop.UPower', 'OnBattery',"
            " dbus.Int32(1))\n"));
    // OnBattery is set last in the script and the mock's signals arrive in order. Once the line is
    // unknown, the bad percentage has therefore been received too.
    ASSERT_TRUE(ReadUntil(
        *source, [](auto& s) { return s.ACLineStatus == POWER_LINE_UNKNOWN; }, status));
    EXPECT_EQ(status.BatteryLifePercent, PERCENT_UNKNOWN);
    EXPECT_EQ(status.BatteryFlag, BATTERY_FLAGS_UNKNOWN);
    // Energy and rate still hold 34.2 Wh and 12 W, yet no lifetime is given while the line and the
    // percentage are unknown.
    EXPECT_EQ(status.BatteryLifeTime, -1);

    // The state goes first for the same reason: when the 50 % shows up, the bad state has already
    // arrived.
    buses.Python(
        SetDisplayDeviceProperty(QStringLiteral("State"), QStringLiteral("dbus.String('charging')")) +
        SetDisplayDeviceProperty(QStringLiteral("Percentage"), QStringLiteral("dbus.Double(50.0)")));
    ASSERT_TRUE(ReadPercent(*source, 50, status));
    EXPECT_EQ(status.BatteryFlag, 0);  // the state says nothing, so no charging bit
}

// The battery devices' capacities: only batteries that power the machine, nonsense
// left unknown; the tree's figures once UPower has gone.
TEST_F(UPowerSourceTest, WearFromTheBatteryDevices)
{
    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    // The mock's own battery helpers know no design capacity or cycles: the devices are
    // made with every property they need.
    buses.Python(QStringLiteral(
        "m = mock(system, 'org.freedesktop.UPower', '/org/freedesktop/UPower')\n"
        "def battery(name, props):\n"
        "    base = {'Type': dbus.UInt32(2), 'PowerSupply': dbus.Boolean(True), 'IsPresent': "
        "dbus.Boolean(True),"
        " 'State': dbus.UInt32(2), 'Percentage': dbus.Double(57.0)}\n"
        "    base.update(props)\n"
        "    m.AddObject('/org/freedesktop/UPower/devices/' + name, 'org.freedesktop.UPower.Device', base, "
        "[])\n"
        "battery('battery_BAT0', {'EnergyFull': dbus.Double(45.2), 'EnergyFullDesign': dbus.Double(52.0),"
        " 'ChargeCycles': dbus.Int32(312), 'NativePath': 'BAT0', 'Serial': 'SN 1', 'Model': 'Model X'})\n"
        "battery('battery_BAT1', {'EnergyFull': dbus.Double(90.0), 'EnergyFullDesign': dbus.Double(50.0),"
        " 'ChargeCycles': dbus.Int32(-1), 'NativePath': 'BAT1'})\n"
        "battery('mouse', {'PowerSupply': dbus.Boolean(False), 'EnergyFull': dbus.Double(1.0),"
        " 'EnergyFullDesign': dbus.Double(1.0), 'NativePath': 'hid-mouse'})\n"
        "m.AddAC('ac', 'Mains')\n"));
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 57, status));
    // Reading the status does not fetch any wear. It stays empty until RefreshWear asks for it.
    EXPECT_FALSE(source->Wear());
    source->RefreshWear();
    // The answers come over the bus after RefreshWear has returned, so the test waits until the
    // source has settled and holds a result.
    ASSERT_TRUE(WaitUntil([&] { return source->WearSettled() && source->Wear().has_value(); }, 8000));
    const std::vector<BatteryWear> wear = *source->Wear();
    // Two of the devices added above do not count: the mouse, which does not power the machine,
    // and the mains adapter, which is no battery.
    ASSERT_EQ(wear.size(), 2u);
    EXPECT_EQ(wear[0].name, "BAT0");
    EXPECT_EQ(wear[0].serial, "SN 1");
    EXPECT_EQ(wear[0].model, "Model X");
    EXPECT_DOUBLE_EQ(wear[0].fullWh.value_or(-1), 45.2);
    EXPECT_DOUBLE_EQ(wear[0].designWh.value_or(-1), 52.0);
    EXPECT_EQ(wear[0].cycles, 312);
    // Full at 180 % of design, and -1 cycles: unknown.
    EXPECT_EQ(wear[1].name, "BAT1");
    // 90 Wh full against a design of 50 Wh cannot both be true, so both are dropped. The battery
    // keeps its entry and its name.
    EXPECT_FALSE(wear[1].fullWh);
    EXPECT_FALSE(wear[1].designWh);
    EXPECT_FALSE(wear[1].cycles);
}

TEST_F(UPowerSourceTest, WithoutUPowerTheTreeAnswers)
{
    WriteSysfsBattery();
    // No mock was started, so nobody owns the UPower name and the values can only come from the
    // tree.
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 30, status));
    EXPECT_EQ(status.ACLineStatus, 0);
    // 30 % counts as low, and the discharging state adds no charging bit, so the flag is this one
    // bit.
    EXPECT_EQ(status.BatteryFlag, BATTERY_BIT_LOW);
    EXPECT_EQ(status.BatteryLifeTime, 7200);       // 18 Wh at 9 W
    EXPECT_EQ(status.BatteryFullLifeTime, 24000);  // 60 Wh at 9 W
}

TEST_F(UPowerSourceTest, UPowerStoppedMidRunFallsBackToTheTreeAndComesBack)
{
    WriteSysfsBattery();
    QProcess* upower = StartUPower(DISCHARGING_57);
    ASSERT_TRUE(upower);
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 57, status));

    // Stopping the mock gives up its bus name. The same source then has to go from 57 % to the
    // tree's 30 %.
    buses.Stop(upower);
    ASSERT_TRUE(ReadPercent(*source, 30, status));
    EXPECT_EQ(status.ACLineStatus, 0);
    EXPECT_EQ(status.BatteryFlag, BATTERY_BIT_LOW);

    ASSERT_TRUE(StartUPower({2, 1, 90.0, 54.0, 60.0, 20.0, true, false}));
    // The tree still offers its 30 %, so 90 also shows that a running UPower takes precedence over
    // it.
    ASSERT_TRUE(ReadPercent(*source, 90, status));
    EXPECT_EQ(status.BatteryFlag, BATTERY_BIT_HIGH | BATTERY_BIT_CHARGING);
}

TEST_F(UPowerSourceTest, AUPowerThatReplacesTheRunningOneIsReadAfresh)
{
    // A new daemon can take the name straight over from the running one (upowerd
    // --replace); the bus then reports no gap, only a new owner, whose values count.
    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 57, status));

    // The well-known name stays the same across the change, so the takeover shows only in the
    // unique name of its owner.
    const QString firstOwner = buses.System().interface()->serviceOwner(UPOWER).value();
    // Started without the SetUpUPower script, so no property change is signalled that could
    // refresh the source by chance. It also gets a log name of its own.
    ASSERT_TRUE(buses.StartMock({QStringLiteral("--template"), QStringLiteral("upower")}, UPOWER, true,
                                QStringLiteral("upower-replacement")));
    // Makes sure the name has really changed hands. Until then the old daemon's values would still
    // be the right answer.
    ASSERT_TRUE(
        WaitUntil([&] { return buses.System().interface()->serviceOwner(UPOWER).value() != firstOwner; }));
    // The new daemon announces nothing: it starts with no battery on external power.
    ASSERT_TRUE(ReadUntil(
        *source, [](auto& s) { return s.BatteryFlag == BATTERY_BIT_NO_BATTERY; }, status))
        << "still showing the old daemon's " << int(status.BatteryLifePercent) << "%";
    EXPECT_EQ(status.ACLineStatus, POWER_LINE_ONLINE);
    EXPECT_EQ(status.BatteryLifePercent, PERCENT_UNKNOWN);
}

// No tree is written, so once UPower has gone there is no source left, and a failed read is the
// correct answer rather than the last known 57 %.
TEST_F(UPowerSourceTest, UPowerStoppedWithNothingToFallBackOnFailsUntilItReturns)
{
    QProcess* upower = StartUPower(DISCHARGING_57);
    ASSERT_TRUE(upower);
    auto source = MakeSource();
    PowerStatusRecord status;
    ASSERT_TRUE(ReadPercent(*source, 57, status));

    buses.Stop(upower);
    ASSERT_TRUE(WaitUntil([&] { return !source->ReadPowerStatus(status); }));
    // Runs the event loop a little longer and reads again, so a failure that lasts only for the
    // moment of switching does not pass for a lasting one.
    Pump(200);
    EXPECT_FALSE(source->ReadPowerStatus(status));

    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    ASSERT_TRUE(ReadPercent(*source, 57, status));
}

TEST_F(UPowerSourceTest, StalledUPowerNeverHoldsATick)
{
    QProcess* upower = StartUPower(DISCHARGING_57);
    ASSERT_TRUE(upower);
    buses.Pause(upower);  // owns its name but answers nothing

    auto source = MakeSource();
    qint64 slowest = 0;
    PowerStatusRecord status;
    for (int tick = 0; tick < 10; ++tick) {
        QElapsedTimer timer;
        timer.start();
        // The result is ignored because a read may fail while nothing is known yet. Only the time
        // it takes matters here.
        source->ReadPowerStatus(status);
        // Keeps the slowest single read. The pauses from Pump lie outside the timer and do not
        // count towards the limit.
        slowest = std::max(slowest, timer.elapsed());
        Pump(50);
    }
    // A blocking call would wait for the bus timeout, seconds rather than milliseconds.
    EXPECT_LT(slowest, 250);

    // Once the daemon answers again, the same source has to recover without being made anew.
    buses.Resume(upower);
    ASSERT_TRUE(ReadPercent(*source, 57, status));
}

TEST_F(UPowerSourceTest, ResumeFromSleepHidesTimesWhileTheySettle)
{
    ASSERT_TRUE(StartUPower(DISCHARGING_57));
    // The mock of logind must be running as well, since the resume is announced by a signal from
    // its Manager interface.
    ASSERT_TRUE(buses.StartMock({QStringLiteral("--template"), QStringLiteral("logind")}, LOGIND, true,
                                QStringLiteral("logind")));
    auto source = MakeSource();
    PowerStatusRecord status;
    // The times must be showing first, so that the -1 after the signal can be put down to the
    // resume.
    ASSERT_TRUE(ReadUntil(
        *source, [](auto& s) { return s.BatteryLifeTime == 10260; }, status));

    // PrepareForSleep carries True before the machine sleeps and False after it has woken, so this
    // one signal stands for the resume.
    buses.Python(
        QStringLiteral("mock(system, 'org.freedesktop.login1', '/org/freedesktop/login1').EmitSignal("
                       "'org.freedesktop.login1.Manager', 'PrepareForSleep', 'b', [False])\n"));
    ASSERT_TRUE(ReadUntil(
        *source, [](auto& s) { return s.BatteryLifeTime == -1; }, status));
    EXPECT_EQ(status.BatteryLifePercent, 57);  // only the times wait
    // The clock moves one second for each read, as with a regular tick. One large step could count
    // as a reading gap and hide the times for that reason instead.
    for (int tick = 0; tick < SETTLE_SECONDS; ++tick) {
        clock.Advance(1);
        ASSERT_TRUE(source->ReadPowerStatus(status));
    }
    // 34.2 Wh at 12 W again: the same lifetime returns once SETTLE_SECONDS have passed, as the
    // values themselves never changed.
    EXPECT_EQ(status.BatteryLifeTime, 10260);
}

}  // namespace

}  // namespace voltrace
