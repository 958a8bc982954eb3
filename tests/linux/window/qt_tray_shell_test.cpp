// SPDX-License-Identifier: MIT
#include "linux/window/qt_tray_shell.h"
#include "tests/support/child_process.h"
#include "tests/support/ci.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace voltrace {

namespace {

// Each call paints a new pixmap and wraps it in a new QIcon, so two calls give icons with equal
// pixels but separate identities. The modify test relies on that difference.
QIcon GreenIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    return QIcon(pixmap);
}

// The activations the shell announced, once the event loop has delivered them.
std::vector<bool> Activations(const QSignalSpy& spy)
{
    // Copies the first argument of each recorded signal in emission order, so one comparison
    // checks the count, the order and the primary flag together.
    std::vector<bool> primary;
    for (const QList<QVariant>& arguments : spy) {
        primary.push_back(arguments.at(0).toBool());
    }
    return primary;
}

// Polls the condition while running the event loop, because D-Bus replies and posted signals reach
// this thread only when events are processed. The condition is tested before the deadline, so it
// runs at least once even with a timeout of zero.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The 50 ms caps a single pass; the call returns earlier once nothing is pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

bool WatcherRegistered()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // The interface is null when there is no session bus connection, and a failed reply yields
    // false, so both count as not registered.
    return bus != nullptr &&
           bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

// A stand-in StatusNotifierItem host: a mocked watcher service on the private session bus.
std::unique_ptr<ChildProcess> StartWatcher()
{
    auto watcher = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "org.kde.StatusNotifierWatcher",
                                 "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher"});
    // Starting the process is not enough: a shell made next must already find the service name on
    // the bus. On a timeout the unique_ptr destroys the ChildProcess, which stops it, and the
    // caller gets nullptr.
    if (!WaitFor(WatcherRegistered, 15000)) {
        return nullptr;
    }
    return watcher;
}

TEST(QtTrayShell, ThePrimaryActivationDependsOnWhatTheHostReports)
{
    using R = QSystemTrayIcon;
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool activationOnlyHost;
        bool primary;
    };
    // Only Trigger changes with the host: it is not primary where double-clicks are reported, but
    // primary on an activation-only host. DoubleClick is primary on both, while Context and
    // MiddleClick are primary on neither.
    const Case cases[] = {
        {R::DoubleClick, false, true},
        {R::Trigger, false, false},  // the first click of a double-click
                                     // restores nothing
        {R::Context, false, false},
        {R::MiddleClick, false, false},
        {R::Unknown, false, false},
        {R::Trigger, true, true},  // such a host sends one activation per click
        {R::DoubleClick, true, true},
        {R::Context, true, false},
        {R::MiddleClick, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CQtTrayShell::IsPrimaryActivation(c.reason, c.activationOnlyHost), c.primary)
            << "reason " << c.reason << " activation-only " << c.activationOnlyHost;
    }
}

TEST(QtTrayShell, ActivationsAreAnnouncedFromTheEventLoop)
{
    CQtTrayShell shell;
    // The expected flags below depend on this: with an activation-only host the Trigger would be
    // announced as true, giving true, true, false.
    ASSERT_FALSE(shell.ActivationOnlyHost()) << "no watcher runs on the private bus";
    QSignalSpy spy(&shell, &CQtTrayShell::activated);
    shell.SetIcon(GreenIcon());
    shell.NotifyIcon(TrayRequest::Add, "Tavvy");

    shell.OnActivated(QSystemTrayIcon::Trigger);
    shell.OnActivated(QSystemTrayIcon::DoubleClick);
    shell.OnActivated(QSystemTrayIcon::Context);
    EXPECT_EQ(spy.count(), 0) << "posted, not sent";
    // Delivers the three posted activations in the order they were made. The non-primary ones are
    // announced too, with false.
    QCoreApplication::processEvents();

    EXPECT_EQ(Activations(spy), (std::vector<bool>{false, true, false}));
}

TEST(QtTrayShell, NoActivationBeforeAddOrAfterDelete)
{
    CQtTrayShell shell;
    QSignalSpy spy(&shell, &CQtTrayShell::activated);
    shell.OnActivated(QSystemTrayIcon::DoubleClick);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0) << "before the add";

    shell.NotifyIcon(TrayRequest::Add, "Tavvy");
    shell.OnActivated(QSystemTrayIcon::DoubleClick);
    QCoreApplication::processEvents();
    EXPECT_EQ(Activations(spy), (std::vector<bool>{true}));

    shell.NotifyIcon(TrayRequest::Delete, "Tavvy");
    shell.OnActivated(QSystemTrayIcon::DoubleClick);
    QCoreApplication::processEvents();
    // The spy keeps its records for the whole test, so a count still at 1 means the last
    // double-click added nothing to the one delivered while the icon was added.
    EXPECT_EQ(spy.count(), 1) << "after the delete";
}

TEST(QtTrayShell, ModifyHandsOnlyAChangedIconOrTooltipToQt)
{
    CQtTrayShell shell;
    const QIcon firstIcon = GreenIcon();
    const QIcon secondIcon = GreenIcon();  // the same pixels, another icon
    shell.SetIcon(firstIcon);
    EXPECT_EQ(shell.IconSetCount(), 0) << "kept until a request";
    shell.NotifyIcon(TrayRequest::Add, "Tavvy");
    ASSERT_EQ(shell.IconSetCount(), 1);
    ASSERT_EQ(shell.ToolTipSetCount(), 1);

    struct Step {
        const char* name;
        TrayRequest request;
        QIcon icon;
        const char* tip;
        // Running totals since the shell was made, not changes per step; the Add above has already
        // brought both to 1.
        int iconSets;  // counts after the step
        int toolTipSets;
    };
    // The steps share one shell and must run in this order, since each is compared with what Qt
    // was last given. Going back to the first icon therefore counts again, from 2 to 3. After the
    // combined step Qt holds secondIcon and "58%"; the delete and the modify after it hand over
    // nothing, so the final add finds both unchanged and the totals stay at 4 and 3.
    const Step steps[] = {
        {"the tick's modify that changes nothing", TrayRequest::Modify, firstIcon, "Tavvy", 1, 1},
        {"a new tooltip", TrayRequest::Modify, firstIcon, "57%", 1, 2},
        {"the same tooltip again", TrayRequest::Modify, firstIcon, "57%", 1, 2},
        {"another icon", TrayRequest::Modify, secondIcon, "57%", 2, 2},
        {"a copy of that icon", TrayRequest::Modify, QIcon(secondIcon), "57%", 2, 2},
        {"the first icon back", TrayRequest::Modify, firstIcon, "57%", 3, 2},
        {"icon and tooltip at once", TrayRequest::Modify, secondIcon, "58%", 4, 3},
        {"delete", TrayRequest::Delete, secondIcon, "Tavvy", 4, 3},
        {"a modify after the delete", TrayRequest::Modify, firstIcon, "59%", 4, 3},
        {"an add of what Qt still holds", TrayRequest::Add, secondIcon, "58%", 4, 3},
    };
    for (const Step& step : steps) {
        // The icon has to be set first, because the shell only keeps it until the next request
        // passes it on.
        shell.SetIcon(step.icon);
        shell.NotifyIcon(step.request, step.tip);
        EXPECT_EQ(shell.IconSetCount(), step.iconSets) << step.name;
        EXPECT_EQ(shell.ToolTipSetCount(), step.toolTipSets) << step.name;
    }
}

TEST(QtTrayShell, WithoutAnIconOfItsOwnTheStandardProgramIconShows)
{
    CQtTrayShell shell;
    shell.NotifyIcon(TrayRequest::Add, "Tavvy");
    // SetIcon was never called, so this one handover must come from the shell's own fallback.
    EXPECT_EQ(shell.IconSetCount(), 1) << "a non-null icon was handed to Qt";
    shell.NotifyIcon(TrayRequest::Delete, "Tavvy");
}

TEST(QtTrayShell, WithoutATrayHostRequestsFailHonestly)
{
    CQtTrayShell shell;
    shell.SetIcon(GreenIcon());
    EXPECT_FALSE(shell.TrayAvailable());
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Modify, "Tavvy")) << "nothing added yet";
    // A false result reports the missing host, not an ignored request: the tests above get
    // activations and icon handovers after the same kind of Add.
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Add, "Tavvy"));
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Modify, "50%"));
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Delete, "50%"));
}

TEST(QtTrayShell, StatusNotifierHostIsFollowedWhenItGoesAndComesBack)
{
    // The watcher is started before the shell is made, so the shell can see the host from the
    // outset.
    std::unique_ptr<ChildProcess> watcher = StartWatcher();
    if (!watcher) {
        VOLTRACE_SKIP_OR_FAIL_WITHOUT_SERVICE("python3-dbusmock could not stand in for the watcher");
    }
    CQtTrayShell shell;
    EXPECT_TRUE(shell.ActivationOnlyHost());
    EXPECT_TRUE(shell.TrayAvailable());
    QSignalSpy activations(&shell, &CQtTrayShell::activated);
    shell.SetIcon(GreenIcon());
    EXPECT_TRUE(shell.NotifyIcon(TrayRequest::Add, "Tavvy"));

    // One activation from such a host is the restore request.
    shell.OnActivated(QSystemTrayIcon::Trigger);
    QCoreApplication::processEvents();
    EXPECT_EQ(Activations(activations), (std::vector<bool>{true}));

    // Made only now, so that record 0 is the loss of the host and record 1 its return.
    QSignalSpy changes(&shell, &CQtTrayShell::trayAvailabilityChanged);
    watcher->Stop();
    // Stop returns once the child has been reaped, but news of the vanished bus name still has to
    // arrive through the event loop, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return changes.count() >= 1; }, 10000));
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(shell.TrayAvailable());
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Modify, "40%"));

    // The new watcher is running before the old object is destroyed; the old one's destructor
    // calls Stop again, which finds nothing left to do.
    watcher = StartWatcher();
    ASSERT_TRUE(watcher);
    ASSERT_TRUE(WaitFor([&] { return changes.count() >= 2; }, 10000));
    EXPECT_TRUE(changes.at(1).at(0).toBool());
    EXPECT_TRUE(shell.TrayAvailable());
    // There is no second Add: the one made before the host went away still holds, so a Modify
    // succeeds as soon as the host is back.
    EXPECT_TRUE(shell.NotifyIcon(TrayRequest::Modify, "41%"));
    EXPECT_TRUE(shell.NotifyIcon(TrayRequest::Delete, "41%"));
}

}  // namespace

}  // namespace voltrace
