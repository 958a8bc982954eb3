// SPDX-License-Identifier: MIT
// The tray icon as the shell sees it, and hiding and restoring the main window through it.

#include "tests/windows/shell/window_fixture.h"

#include "res/template_102.h"

#include <gtest/gtest.h>

namespace voltrace {
namespace {

// Drives the real dialog with window messages and checks two results: the requests RecordingShell
// logs and the visible or minimised state of the window. Google Test builds a new fixture object
// for each TEST_F, so each starts with a new window whose creation has already logged one NIM_ADD
// as request 0; the expected sizes count from there. The two plain TEST cases do their own setup,
// one with a shell that refuses the icon, one with a bare CTrayIcon and no window.
class TrayTest : public ::testing::Test, public WindowFixture {
protected:
    const std::vector<ShellRequest>& Requests() const { return RecordingShell::s_requests; }
    // Sends the callback in the shell's classic form, icon id 2 in wParam and the mouse message in
    // lParam, and returns once the window has handled it.
    void TrayCallback(UINT mouseMessage) { ::SendMessageW(m_window, g_trayMessage, 2, mouseMessage); }
};

TEST_F(TrayTest, OneAddCarriesTheCallbackTheIconAndTheFirstTip)
{
    ASSERT_EQ(Requests().size(), 1u);
    const ShellRequest& add = Requests()[0];
    EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(add.owner, m_window);
    EXPECT_EQ(add.id, 2u);
    EXPECT_NE(g_trayMessage, 0u);
    EXPECT_EQ(add.callback, g_trayMessage);
    EXPECT_EQ(add.flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(add.icon, m_dialog->m_hIcon);
    EXPECT_EQ(add.tip, "Tavvy");
}

TEST_F(TrayTest, GoodTicksSetTheTipAndFailedOnesLeaveIt)
{
    Tick();
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[1].message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(Requests()[1].tip, "60%");
    // With no steady record the reading fails, so the count must stay at 2 and the tip at 60%.
    m_power.steady.reset();
    Tick();
    EXPECT_EQ(Requests().size(), 2u);
    m_power.steady = WindowFixture::Discharging60();
    // 255 is the percentage Windows reports when the charge is unknown. It still counts as a good
    // reading, so the tip changes, to two stars instead of a number.
    m_power.steady->BatteryLifePercent = 255;
    Tick();
    ASSERT_EQ(Requests().size(), 3u);
    EXPECT_EQ(Requests()[2].tip, "**");
}

TEST_F(TrayTest, HideAndTheSystemMenuItemHideTheWindowAndADoubleClickRestoresIt)
{
    for (bool fromSystemMenu : {false, true}) {
        if (fromSystemMenu) {
            ::SendMessageW(m_window, WM_SYSCOMMAND, IDM_MINIMIZE_TO_TRAY, 0);
        } else {
            ::SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(ID_WINDOW_HIDE, 0), 0);
        }
        EXPECT_FALSE(::IsWindowVisible(m_window));
        // Single clicks and moves over the icon do nothing.
        for (UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP, WM_MOUSEMOVE}) {
            TrayCallback(mouse);
        }
        EXPECT_FALSE(::IsWindowVisible(m_window));
        TrayCallback(WM_LBUTTONDBLCLK);
        EXPECT_TRUE(::IsWindowVisible(m_window));
        EXPECT_FALSE(::IsIconic(m_window));
    }
    // Hiding and restoring never touch the icon.
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(TrayTest, DoubleClickRestoresAMinimisedWindow)
{
    ::ShowWindow(m_window, SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(m_window));
    TrayCallback(WM_LBUTTONDBLCLK);
    EXPECT_FALSE(::IsIconic(m_window));
    EXPECT_TRUE(::IsWindowVisible(m_window));
}

TEST_F(TrayTest, ARestartedShellGetsTheIconAgainWithTheCurrentTip)
{
    Tick();
    ::SendMessageW(m_window, ::RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    // Start, tick and shell restart give add, modify and add.
    ASSERT_EQ(Requests().size(), 3u);
    EXPECT_EQ(Requests()[2].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(Requests()[2].tip, "60%");
}

TEST(TrayHostTest, WithoutAnIconHideMinimisesAndARestartedShellTakesTheIcon)
{
    WindowFixture window(nullptr, false);  // no shell takes the icon at start
    ASSERT_FALSE(window.m_dialog->m_tray.m_rules.Added());
    ::SendMessageW(window.m_window, WM_COMMAND, MAKEWPARAM(ID_WINDOW_HIDE, 0), 0);
    // A minimised window keeps its visible style, so both checks hold; a hidden one would have no
    // icon to bring it back.
    EXPECT_TRUE(::IsWindowVisible(window.m_window));
    EXPECT_TRUE(::IsIconic(window.m_window));
    RecordingShell::s_answer = true;
    ::SendMessageW(window.m_window, ::RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(window.m_dialog->m_tray.m_rules.Added());
    ::ShowWindow(window.m_window, SW_RESTORE);
    ::SendMessageW(window.m_window, WM_COMMAND, MAKEWPARAM(ID_WINDOW_HIDE, 0), 0);
    EXPECT_FALSE(::IsWindowVisible(window.m_window));
}

TEST_F(TrayTest, CloseEndsTheWindowAndDeletesTheIcon)
{
    ::SendMessageW(m_window, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();  // the dialog manager posts the Cancel command that Close turns into
    EXPECT_FALSE(::IsWindow(m_window));
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Requests()[1].message, static_cast<DWORD>(NIM_DELETE));
}

TEST(TrayIconTest, TipIsCutToSixtyThreeCharactersAndSettersWaitForTheAdd)
{
    RecordingShell::s_requests.clear();
    RecordingShell::s_answer = true;
    CTrayIcon tray(RecordingShell::Notify);
    // 70 characters are 7 over the limit, so the request and m_data must both end up with 63.
    const std::string longTip(70, 'x');
    tray.SetTip(longTip.c_str());
    tray.SetIcon(nullptr);
    // Before the add there is no icon to modify, so the setters store their values and send
    // nothing; AddIcon then delivers them in one request.
    EXPECT_TRUE(RecordingShell::s_requests.empty());
    EXPECT_TRUE(tray.AddIcon());
    ASSERT_EQ(RecordingShell::s_requests.size(), 1u);
    EXPECT_EQ(RecordingShell::s_requests[0].tip, std::string(63, 'x'));
    EXPECT_EQ(std::string(tray.m_data.szTip), std::string(63, 'x'));
    // Callback message 0 drops NIF_MESSAGE from the flags, leaving icon and tip.
    tray.SetCallbackMessage(0);
    ASSERT_EQ(RecordingShell::s_requests.size(), 2u);
    EXPECT_EQ(RecordingShell::s_requests[1].flags, static_cast<UINT>(NIF_ICON | NIF_TIP));
    RecordingShell::s_answer = false;
    EXPECT_FALSE(tray.SetTip("1%"));
    // A refused modify or delete leaves the added state as it was: the icon is still taken to be
    // there.
    EXPECT_TRUE(tray.m_rules.Added());
    EXPECT_FALSE(tray.DeleteIcon());
    EXPECT_TRUE(tray.m_rules.Added());
}

}  // namespace
}  // namespace voltrace
