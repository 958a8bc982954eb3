// SPDX-License-Identifier: MIT
// Battery warnings as the Windows window gives them: balloons from its tray icon as the
// battery runs down through both levels, the critical command started once, nothing on
// mains, and nothing at all without a settings file that turns them on.

#include "tests/support/temp_dir.h"
#include "tests/windows/shell/window_fixture.h"

#include "core/data_path_win32.h"

#include <gtest/gtest.h>

namespace voltrace {
namespace {

bool DebugLineHas(const std::string& text)
{
    for (const std::wstring& line : RecordingDebugOutput::s_lines) {
        if (Utf8FromWide(line).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A file as Notepad saves it in "Unicode": UTF-16 with its byte-order mark.
std::string Utf16File(const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (const wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

class BatteryWarningTest : public ::testing::Test, public WindowFixture {
protected:
    void WriteSettings(const std::string& text) { WriteFileText(SettingsFile(), text); }
    // The battery on battery power at percent, 25 minutes left.
    void At(int percent, bool mains = false)
    {
        m_power.steady = Reading(mains ? 1 : 0, mains ? BATTERY_BIT_CHARGING : 0,
                                 static_cast<std::uint8_t>(percent), mains ? -1 : 25 * 60, -1);
        Tick();
    }
    // A command that records its call in called.txt and ends with status 3.
    std::string RecordingCommand() const
    {
        return "cmd.exe /c echo called>>\"" + m_folder.File("called.txt") + "\"& exit 3";
    }
    void WaitForCall()
    {
        for (int i = 0; i < 200 && ReadFileText(m_folder.File("called.txt")).empty(); ++i) {
            ::Sleep(50);
        }
    }
};

TEST_F(BatteryWarningTest, BalloonsAtBothLevelsAndTheCommandOnceNothingOnMains)
{
    WriteSettings("[warn]\r\nenabled=true\r\ncritical_command=" + RecordingCommand() + "\r\n");
    At(20);
    At(16);
    EXPECT_TRUE(RecordingShell::Balloons().empty());
    At(14);
    At(13);
    At(16);
    At(12);
    std::vector<ShellRequest> balloons = RecordingShell::Balloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].infoTitle, "Battery low: 14 %, about 0:25 left");
    EXPECT_EQ(balloons[0].infoFlags, static_cast<DWORD>(NIIF_WARNING));
    EXPECT_EQ(balloons[0].flags, static_cast<UINT>(NIF_INFO))
        << "the icon, tip and callback stay as they are";
    EXPECT_EQ(balloons[0].owner, m_window);
    EXPECT_EQ(balloons[0].size, static_cast<DWORD>(NOTIFYICONDATAA_V2_SIZE));
    EXPECT_TRUE(ReadFileText(m_folder.File("called.txt")).empty());

    At(4);
    balloons = RecordingShell::Balloons();
    ASSERT_EQ(balloons.size(), 2u);
    EXPECT_EQ(balloons[1].infoTitle, "Battery critical: 4 %, about 0:25 left");
    EXPECT_EQ(balloons[1].infoFlags, static_cast<DWORD>(NIIF_WARNING));
    WaitForCall();
    EXPECT_EQ(ReadFileText(m_folder.File("called.txt")), "called\r\n");
    // Its end is told at a later tick.
    for (int i = 0; i < 100 && !DebugLineHas("ended with exit status 3"); ++i) {
        ::Sleep(50);
        At(3);
    }
    EXPECT_TRUE(DebugLineHas("ended with exit status 3"));

    // On mains nothing, however low; the next discharge warns again.
    At(3, true);
    At(2, true);
    EXPECT_EQ(RecordingShell::Balloons().size(), 2u);
    At(14);
    balloons = RecordingShell::Balloons();
    ASSERT_EQ(balloons.size(), 3u);
    EXPECT_EQ(balloons[2].infoTitle, "Battery low: 14 %, about 0:25 left");
    EXPECT_EQ(ReadFileText(m_folder.File("called.txt")), "called\r\n")
        << "the command runs once per discharge";
}

TEST_F(BatteryWarningTest, OnlyASettingsFileThatSaysSoTurnsThemOn)
{
    const struct {
        const char* settings;  // nullptr: no file
        bool warns;
    } cases[] = {
        {nullptr, false},
        {"[warn]\r\nlow=20\r\n", false},
        {"[warn]\r\nenabled=false\r\n", false},
        {"[warn]\r\nenabled=nonsense\r\n", false},
        {"[warn]\r\nenabled=true\r\n", true},
        {"utf-16", true},
    };
    for (const auto& c : cases) {
        ::DeleteFileA(SettingsFile().c_str());
        if (c.settings != nullptr) {
            WriteSettings(c.settings == std::string("utf-16") ? Utf16File(L"[warn]\r\nenabled=true\r\n")
                                                              : c.settings);
        }
        At(50, true);  // a new discharge for each case
        const std::size_t before = RecordingShell::Balloons().size();
        At(14);
        EXPECT_EQ(RecordingShell::Balloons().size() - before, c.warns ? 1u : 0u)
            << (c.settings ? c.settings : "no file");
    }
}

TEST_F(BatteryWarningTest, AChangedFileIsTakenUpAndABadValueNamed)
{
    WriteSettings("[warn]\r\nenabled=true\r\nlow=10\r\n");
    At(14);
    EXPECT_TRUE(RecordingShell::Balloons().empty());
    // A different size, so the change shows whatever the file time's resolution.
    WriteSettings("[warn]\r\nenabled=true\r\nlow=20\r\ncritical=x\r\n");
    At(14);
    ASSERT_EQ(RecordingShell::Balloons().size(), 1u);
    EXPECT_TRUE(DebugLineHas("warn/critical=x"));
    At(5);
    EXPECT_EQ(RecordingShell::Balloons().size(), 2u) << "the default critical level holds";
}

}  // namespace
}  // namespace voltrace
