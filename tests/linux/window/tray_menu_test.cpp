// SPDX-License-Identifier: MIT
// The tray icon's menu over the real window, offscreen: its items follow the window's
// state and its box, and each does what the window's own command does.

#include "linux/window/tray_menu.h"
#include "tests/linux/window/window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace voltrace {

namespace {

class TrayMenuTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_menu.emplace(*m_window, [this] { ++m_exits; });
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void TearDown() override
    {
        m_menu.reset();
        WindowFixture::TearDown();
    }

    // The requests the window's keep-awake service gets in one status tick.
    int KeepAwakeRequestsInATick()
    {
        const int before = m_keepAwake.requests;
        Tick(std::nullopt);
        return m_keepAwake.requests - before;
    }

    std::optional<CTrayMenu> m_menu;
    int m_exits = 0;
};

TEST_F(TrayMenuTest, TheFirstItemHidesAShownWindowAndShowsAHiddenOrMinimisedOne)
{
    QAction& showHide = m_menu->ShowHideAction();
    EXPECT_EQ(showHide.text(), "Hide");

    showHide.trigger();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(showHide.text(), "Show");

    showHide.trigger();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_EQ(showHide.text(), "Hide");

    m_window->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(showHide.text(), "Show");
    showHide.trigger();
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_EQ(showHide.text(), "Hide");
}

TEST_F(TrayMenuTest, KeepAwakeIsTheWindowsBoxBothWays)
{
    QAction& keepAwake = m_menu->KeepAwakeAction();
    ASSERT_TRUE(keepAwake.isCheckable());
    EXPECT_FALSE(keepAwake.isChecked());
    EXPECT_EQ(KeepAwakeRequestsInATick(), 0);

    keepAwake.trigger();
    EXPECT_TRUE(m_window->KeepAwakeCheck().isChecked());
    EXPECT_TRUE(keepAwake.isChecked());
    EXPECT_EQ(KeepAwakeRequestsInATick(), 1);

    // The box clicked in the window: the menu follows.
    m_window->KeepAwakeCheck().click();
    EXPECT_FALSE(keepAwake.isChecked());
    EXPECT_EQ(KeepAwakeRequestsInATick(), 0);
}

TEST_F(TrayMenuTest, ExitEndsTheProgramTheOrdinaryWayAndAMenuLeftBehindDoesNothing)
{
    m_menu->ExitAction().trigger();
    EXPECT_EQ(m_exits, 1);

    m_window.reset();
    m_menu->ShowHideAction().trigger();
    m_menu->KeepAwakeAction().trigger();
    emit m_menu->Menu().aboutToShow();
    EXPECT_EQ(m_exits, 1);
}

}  // namespace

}  // namespace voltrace
