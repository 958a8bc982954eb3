// SPDX-License-Identifier: MIT
// A save that fails, as the user is told of it: a balloon from the tray icon at the first
// failure, a line on the debugger output at every one; and the exit-time save's failure,
// whose balloon the icon stays for.

#include "tests/windows/shell/window_fixture.h"

#include "core/data_path_win32.h"
#include "res/template_102.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace voltrace {
namespace {

constexpr const char* TITLE = "Voltrace cannot save its profiles";

std::vector<std::string> DebugLines()
{
    std::vector<std::string> lines;
    for (const std::wstring& line : RecordingDebugOutput::s_lines) {
        lines.push_back(Utf8FromWide(line));
    }
    return lines;
}

class SaveWarningTest : public ::testing::Test, public WindowFixture {
protected:
    void TrayCallback(UINT event) { ::SendMessageW(m_window, g_trayMessage, 2, event); }
    // The data file's folder goes away: a save can make no file there.
    void RemoveFolder() { ASSERT_TRUE(std::filesystem::remove_all(m_folder.Path()) > 0); }
    std::string PathNotFound() const
    {
        return m_store->m_dataPath + " cannot be written: " + CSaveWarning::ReasonText(ERROR_PATH_NOT_FOUND);
    }
};

TEST(SaveWarningReason, IsTheSystemsTextWithoutItsLineEnd)
{
    for (DWORD error : {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_DISK_FULL}) {
        const std::string text = CSaveWarning::ReasonText(error);
        EXPECT_GT(text.size(), 5u) << error;
        EXPECT_EQ(text.rfind("error ", 0), std::string::npos) << "the system has a text for " << error;
        EXPECT_NE(text.back(), '\n') << error;
        EXPECT_NE(text.back(), '\r') << error;
    }
    EXPECT_NE(CSaveWarning::ReasonText(ERROR_ACCESS_DENIED), CSaveWarning::ReasonText(ERROR_DISK_FULL));
}

TEST_F(SaveWarningTest, AFailedSaveIsToldOnceByABalloonAndEachTimeOnTheDebuggerOutput)
{
    RemoveFolder();
    Tick(300);
    const std::string told = PathNotFound() + " The profiles are kept in memory only.";
    std::vector<ShellRequest> balloons = RecordingShell::Balloons();
    ASSERT_EQ(balloons.size(), 1u);
    const ShellRequest& balloon = balloons[0];
    EXPECT_EQ(balloon.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(balloon.size, static_cast<DWORD>(NOTIFYICONDATAA_V2_SIZE));
    EXPECT_EQ(balloon.flags, static_cast<UINT>(NIF_INFO)) << "the icon, tip and callback stay as they are";
    EXPECT_EQ(balloon.owner, m_window);
    EXPECT_EQ(balloon.id, 2u);
    EXPECT_EQ(balloon.infoFlags, static_cast<DWORD>(NIIF_WARNING));
    EXPECT_EQ(balloon.infoTitle, TITLE);
    EXPECT_EQ(balloon.info, told);
    EXPECT_EQ(DebugLines(), std::vector<std::string>{"voltrace: " + told + "\n"});

    // The recording goes on; the next failure is only written to the debugger output.
    Tick(300);
    EXPECT_EQ(RecordingShell::Balloons().size(), 1u);
    EXPECT_EQ(DebugLines().size(), 2u);
    EXPECT_EQ(RecordingShell::s_requests.back().size, static_cast<DWORD>(NOTIFYICONDATAA_V1_SIZE))
        << "the tip still goes in the record's first version";
    EXPECT_EQ(RecordingShell::s_requests.back().tip, "60%");

    // A save that works again tells nothing.
    ASSERT_TRUE(std::filesystem::create_directory(m_folder.Path()));
    Tick(300);
    EXPECT_TRUE(std::filesystem::exists(m_store->m_dataPath));
    EXPECT_EQ(RecordingShell::Balloons().size(), 1u);
    EXPECT_EQ(DebugLines().size(), 2u);
}

TEST_F(SaveWarningTest, ABalloonThatNoShellTookIsShownAtTheNextFailure)
{
    RemoveFolder();
    RecordingShell::s_answer = false;
    Tick(300);
    EXPECT_EQ(RecordingShell::Balloons().size(), 1u);
    RecordingShell::s_answer = true;
    Tick(300);
    EXPECT_EQ(RecordingShell::Balloons().size(), 2u);
    Tick(300);
    EXPECT_EQ(RecordingShell::Balloons().size(), 2u);
    EXPECT_EQ(DebugLines().size(), 3u);
}

TEST_F(SaveWarningTest, AFailedExitSaveKeepsTheHiddenWindowAndItsIconUntilTheBalloonEnds)
{
    enum class End { BalloonTimeout, BalloonClicked, BalloonHidden, Timer, SecondEscape };
    for (End end :
         {End::BalloonTimeout, End::BalloonClicked, End::BalloonHidden, End::Timer, End::SecondEscape}) {
        WindowFixture window;
        std::filesystem::remove_all(window.m_folder.Path());
        const HWND hwnd = window.m_window;
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        ASSERT_TRUE(::IsWindow(hwnd)) << "waits for the balloon";
        EXPECT_FALSE(::IsWindowVisible(hwnd));
        std::vector<ShellRequest> balloons = RecordingShell::Balloons();
        ASSERT_EQ(balloons.size(), 1u);
        const std::string told = window.m_store->m_dataPath +
                                 " cannot be written: " + CSaveWarning::ReasonText(ERROR_PATH_NOT_FOUND) +
                                 " The recording could not be saved.";
        EXPECT_EQ(balloons[0].info, told);
        EXPECT_EQ(DebugLines(), std::vector<std::string>{"voltrace: " + told + "\n"});
        EXPECT_EQ(RecordingShell::s_requests.back().flags, static_cast<UINT>(NIF_INFO))
            << "the icon is still there";

        // Nothing brings the window back, and it no longer ticks.
        ::SendMessageW(hwnd, g_trayMessage, 2, WM_LBUTTONDBLCLK);
        EXPECT_FALSE(::IsWindowVisible(hwnd));
        const std::size_t requests = RecordingShell::s_requests.size();
        window.Tick(3);
        EXPECT_EQ(RecordingShell::s_requests.size(), requests) << "no tip update after the exit";

        switch (end) {
        case End::BalloonTimeout: ::SendMessageW(hwnd, g_trayMessage, 2, NIN_BALLOONTIMEOUT); break;
        case End::BalloonClicked: ::SendMessageW(hwnd, g_trayMessage, 2, NIN_BALLOONUSERCLICK); break;
        case End::BalloonHidden: ::SendMessageW(hwnd, g_trayMessage, 2, NIN_BALLOONHIDE); break;
        case End::Timer: ::SendMessageW(hwnd, WM_TIMER, TIMER_EXIT_NOTICE, 0); break;
        case End::SecondEscape: ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); break;
        }
        EXPECT_FALSE(::IsWindow(hwnd)) << static_cast<int>(end);
        EXPECT_EQ(RecordingShell::s_requests.back().message, static_cast<DWORD>(NIM_DELETE));
        EXPECT_EQ(RecordingShell::Balloons().size(), 1u);
        EXPECT_EQ(DebugLines().size(), 1u) << "the exit-time save is made once";
    }
}

TEST_F(SaveWarningTest, AnExitSaveThatWorksEndsTheWindowAtOnceAndIsTheOnlyOne)
{
    Tick();
    ::SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_FALSE(::IsWindow(m_window));
    ASSERT_TRUE(std::filesystem::exists(m_store->m_dataPath));
    EXPECT_TRUE(RecordingShell::Balloons().empty());
    EXPECT_TRUE(DebugLines().empty());
    std::filesystem::remove(m_store->m_dataPath);
    m_store->SaveAtExit();
    EXPECT_FALSE(std::filesystem::exists(m_store->m_dataPath)) << "the program's own exit save is spent";
}

// The texts, straight from the warning on an added icon.
TEST(SaveWarningText, NamesTheFileTheReasonAndWhatBecomesOfTheRecording)
{
    const std::string longPath =
        "C:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\Voltrace.dat";
    struct Case {
        const char* what;
        std::string path;
        SaveResult result;
        DWORD reason;
        SaveMoment moment;
        std::string begins;
        std::string ends;
    };
    const std::string access = CSaveWarning::ReasonText(ERROR_ACCESS_DENIED);
    const std::string full = CSaveWarning::ReasonText(ERROR_DISK_FULL);
    const Case cases[] = {
        {"a directory in its place", "C:\\x\\Voltrace.dat", SaveResult::NotAFile, ERROR_SUCCESS,
         SaveMoment::Running, "C:\\x\\Voltrace.dat is not a regular file",
         "; it is left alone and the profiles are not saved."},
        {"refused while running", "C:\\x\\Voltrace.dat", SaveResult::NotWritten, ERROR_ACCESS_DENIED,
         SaveMoment::Running, "C:\\x\\Voltrace.dat cannot be written: " + access,
         access + " The profiles are kept in memory only."},
        {"a full disk at exit", "C:\\x\\Voltrace.dat", SaveResult::NotWritten, ERROR_DISK_FULL,
         SaveMoment::AtExit, "C:\\x\\Voltrace.dat cannot be written: " + full,
         full + " The recording could not be saved."},
        // The balloon keeps the start and the end of a long path; the debugger output all of it.
        {"a long path", longPath, SaveResult::NotWritten, ERROR_ACCESS_DENIED, SaveMoment::Running,
         "C:\\" + std::string(17, 'a') + "..." + std::string(87, 'b') + "\\Voltrace.dat cannot be written: ",
         " The profiles are kept in memory only."},
    };
    for (const Case& c : cases) {
        RecordingShell::s_requests.clear();
        RecordingShell::s_answer = true;
        RecordingDebugOutput::s_lines.clear();
        CTrayIcon tray(RecordingShell::Notify);
        ASSERT_TRUE(tray.AddIcon());
        CSaveWarning warning(c.path, tray, RecordingDebugOutput::Output);
        EXPECT_TRUE(warning.Report(c.result, c.reason, c.moment)) << c.what;
        const std::vector<ShellRequest> balloons = RecordingShell::Balloons();
        ASSERT_EQ(balloons.size(), 1u) << c.what;
        const std::string& info = balloons[0].info;
        EXPECT_LE(info.size(), 255u) << c.what;
        EXPECT_EQ(info.rfind(c.begins, 0), 0u) << c.what << ": " << info;
        ASSERT_GE(info.size(), c.ends.size()) << c.what;
        EXPECT_EQ(info.substr(info.size() - c.ends.size()), c.ends) << c.what << ": " << info;
        const std::vector<std::string> lines = DebugLines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].rfind("voltrace: " + c.path + " ", 0), 0u) << c.what << ": the whole path";
        EXPECT_FALSE(warning.Report(c.result, c.reason, c.moment)) << c.what << ": once";
        EXPECT_EQ(RecordingShell::Balloons().size(), 1u) << c.what;
        EXPECT_EQ(warning.Failures(), 2) << c.what;
    }
}

TEST(TrayIconTest, NoBalloonWithoutTheIcon)
{
    RecordingShell::s_requests.clear();
    RecordingShell::s_answer = false;
    CTrayIcon tray(RecordingShell::Notify);
    EXPECT_FALSE(tray.ShowBalloon(TITLE, "text"));
    EXPECT_TRUE(RecordingShell::s_requests.empty());
    EXPECT_FALSE(tray.AddIcon());
    EXPECT_FALSE(tray.ShowBalloon(TITLE, "text"));
    EXPECT_EQ(RecordingShell::s_requests.size(), 1u) << "only the refused add";
}

TEST(TrayIconTest, ABalloonsTextsAreCutToTheRecordsFields)
{
    RecordingShell::s_requests.clear();
    RecordingShell::s_answer = true;
    CTrayIcon tray(RecordingShell::Notify);
    ASSERT_TRUE(tray.AddIcon());
    EXPECT_TRUE(tray.ShowBalloon(std::string(80, 't'), std::string(300, 'x') + "\xC3\xA9"));
    const std::vector<ShellRequest> balloons = RecordingShell::Balloons();
    ASSERT_EQ(balloons.size(), 1u);
    EXPECT_EQ(balloons[0].infoTitle, std::string(63, 't'));
    EXPECT_EQ(balloons[0].info, std::string(255, 'x'));
    // The shell reads the record in the ANSI code page, not as UTF-8.
    char ansi[8] = {};
    ASSERT_GT(::WideCharToMultiByte(CP_ACP, 0, L"Caf\u00E9", -1, ansi, sizeof ansi, nullptr, nullptr), 0);
    EXPECT_TRUE(tray.ShowBalloon("title", "Caf\xC3\xA9"));  // "Café"
    EXPECT_EQ(RecordingShell::Balloons().back().info, std::string(ansi));
    EXPECT_NE(RecordingShell::Balloons().back().info, "Caf\xC3\xA9");
}

}  // namespace
}  // namespace voltrace
