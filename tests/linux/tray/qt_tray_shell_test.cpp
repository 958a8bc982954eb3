// SPDX-License-Identifier: MIT
#include "tests/linux/tray/child_process.h"
#include "linux/shell/qt_tray_shell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace voltrace {

namespace {

// An owner window that keeps every tray notification it receives.
class NotifiedWindow : public QWidget {
public:
    // A copy of the event's values, since Qt deletes a posted event once it is delivered.
    struct Notification {
        int type;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    std::vector<Notification> received;

protected:
    // Tray events are stored in order of delivery and count as handled; other events get the
    // normal widget treatment.
    bool event(QEvent* e) override
    {
        if (auto* notify = dynamic_cast<TrayNotifyEvent*>(e)) {
            received.push_back({static_cast<int>(e->type()), notify->wParam(), notify->lParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

// Builds a complete record whatever the flags say: message, icon and tooltip are filled in even
// when their flag is absent, so a test can show that the flag decides and not the field. Each call
// makes a new pixmap, so two records have equal pixels but different icons.
NotifyIconData RecordFor(QWidget* owner, std::uint32_t flags = NIF_MESSAGE | NIF_ICON | NIF_TIP)
{
    NotifyIconData data;
    data.hWnd = owner;
    data.uID = 2;
    data.uFlags = flags;
    data.uCallbackMessage = RegisterTrayMessage();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::green);
    data.hIcon = QIcon(pixmap);
    std::strcpy(data.szTip, "Tavvy");
    return data;
}

// Runs the event loop while waiting, because D-Bus replies and signals reach Qt objects through
// it. The condition is tested before the deadline, so a change made by the last round of events
// still counts as success.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

bool WatcherRegistered()
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // Without a session bus there is no interface to ask, and the answer is simply false.
    return bus != nullptr &&
           bus->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
}

// A stand-in StatusNotifierItem host: a mocked watcher service on the private session bus.
std::unique_ptr<ChildProcess> StartWatcher()
{
    auto watcher = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "org.kde.StatusNotifierWatcher",
                                 "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher"});
    // The process exists before its name is on the bus, so the name is what is waited for. A null
    // result tells the caller that no watcher came up in 15 seconds.
    if (!WaitFor(WatcherRegistered, 15000)) {
        return nullptr;
    }
    return watcher;
}

// The mapping is called without a shell object, so both kinds of host are covered whatever tray
// the machine has.
TEST(QtTrayShell, ActivationMapsToTheMouseMessageTheOwnerExpects)
{
    using R = QSystemTrayIcon;
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        bool activationOnlyHost;
        // An empty value means that the owner gets no message for this activation.
        std::optional<std::intptr_t> expected;
    };
    const Case cases[] = {
        {R::DoubleClick, false, WM_LBUTTONDBLCLK},
        {R::Trigger, false, WM_LBUTTONUP},  // the first click of a double-click restores nothing
        {R::Context, false, std::nullopt},
        {R::MiddleClick, false, std::nullopt},
        {R::Unknown, false, std::nullopt},
        {R::Trigger, true, WM_LBUTTONDBLCLK},  // such a host sends one activation per click
        {R::DoubleClick, true, WM_LBUTTONDBLCLK},
        {R::Context, true, std::nullopt},
        {R::MiddleClick, true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CQtTrayShell::MouseMessageFor(c.reason, c.activationOnlyHost), c.expected)
            << "reason " << c.reason << " activation-only " << c.activationOnlyHost;
    }
}

TEST(QtTrayShell, DoubleClickPostsTheCallbackMessageToTheOwner)
{
    CQtTrayShell shell;
    // The expectations below depend on this: with an activation-only host the Trigger would arrive
    // as WM_LBUTTONDBLCLK rather than WM_LBUTTONUP.
    ASSERT_FALSE(shell.ActivationOnlyHost()) << "no watcher runs on the private bus";
    NotifiedWindow owner;
    NotifyIconData data = RecordFor(&owner);
    // Different from the 2 that RecordFor sets, so the wParam check proves that the id comes from
    // this record.
    data.uID = 7;
    // The result is not checked: without a tray host an add returns false, yet the shell keeps the
    // record and uses it for callbacks.
    shell.NotifyIcon(TrayRequest::Add, data);

    shell.OnActivated(QSystemTrayIcon::Trigger);
    shell.OnActivated(QSystemTrayIcon::DoubleClick);
    shell.OnActivated(QSystemTrayIcon::Context);
    EXPECT_TRUE(owner.received.empty()) << "posted, not sent";
    QCoreApplication::processEvents();

    // Three activations give two messages, as Context maps to none.
    ASSERT_EQ(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[0].lParam, WM_LBUTTONUP);
    EXPECT_EQ(owner.received[1].type, static_cast<int>(g_trayMessage));
    EXPECT_EQ(owner.received[1].wParam, 7u);
    EXPECT_EQ(owner.received[1].lParam, WM_LBUTTONDBLCLK);
}

TEST(QtTrayShell, NoCallbackWithoutTheMessageFlagOrAfterDelete)
{
    CQtTrayShell shell;
    NotifiedWindow owner;
    // The record still names a callback message; only NIF_MESSAGE is missing, and that alone must
    // silence the callback.
    shell.NotifyIcon(TrayRequest::Add, RecordFor(&owner, NIF_ICON | NIF_TIP));
    shell.OnActivated(QSystemTrayIcon::DoubleClick);
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner.received.empty());

    // A modify carries the flag again; the callback follows the latest record.
    shell.NotifyIcon(TrayRequest::Modify, RecordFor(&owner));
    shell.OnActivated(QSystemTrayIcon::DoubleClick);
    QCoreApplication::processEvents();
    // Exactly one: the activation made before the flag was set was dropped, not held back for
    // later delivery.
    EXPECT_EQ(owner.received.size(), 1u);
}

// The counters run on for the life of the shell and each step starts from the state the one before
// left, so the steps cannot be reordered or removed without recounting those after them.
TEST(QtTrayShell, ModifyHandsOnlyAChangedIconOrTooltipToQt)
{
    CQtTrayShell shell;
    NotifiedWindow owner;
    const NotifyIconData first = RecordFor(&owner);
    const QIcon firstIcon = first.hIcon;
    // An equal-looking icon must count as a change, while a copy of the same QIcon must not; the
    // steps check both.
    const QIcon secondIcon = RecordFor(&owner).hIcon;  // the same pixels, another icon
    shell.NotifyIcon(TrayRequest::Add, first);
    ASSERT_EQ(shell.IconSetCount(), 1);
    ASSERT_EQ(shell.ToolTipSetCount(), 1);

    struct Step {
        const char* name;
        TrayRequest request;
        std::uint32_t flags;
        QIcon icon;
        const char* tip;
        int iconSets;  // counts after the step
        int toolTipSets;
    };
    const std::uint32_t all = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // In the step without the icon flag, secondIcon is ignored and only the tooltip moves, from
    // "57%" to "Tavvy": 3, 3. The next step has only NIF_ICON, so the icon count goes to 4 and
    // "58%" is ignored. After the delete, a modify with a new icon and tooltip changes neither
    // count. The last add matches what was handed over before the delete, so it stays at 4, 3; had
    // the refused modify gone through, both would have risen.
    const Step steps[] = {
        {"the tick's modify that changes nothing", TrayRequest::Modify, all, firstIcon, "Tavvy", 1, 1},
        {"a new tooltip", TrayRequest::Modify, all, firstIcon, "57%", 1, 2},
        {"the same tooltip again", TrayRequest::Modify, all, firstIcon, "57%", 1, 2},
        {"another icon", TrayRequest::Modify, all, secondIcon, "57%", 2, 2},
        {"a copy of that icon", TrayRequest::Modify, all, QIcon(secondIcon), "57%", 2, 2},
        {"the first icon back", TrayRequest::Modify, all, firstIcon, "57%", 3, 2},
        {"a tooltip without the icon flag", TrayRequest::Modify, NIF_MESSAGE | NIF_TIP, secondIcon, "Tavvy",
         3, 3},
        {"an icon without the tooltip flag", TrayRequest::Modify, NIF_ICON, secondIcon, "58%", 4, 3},
        {"delete", TrayRequest::Delete, all, secondIcon, "Tavvy", 4, 3},
        {"a modify after the delete", TrayRequest::Modify, all, firstIcon, "59%", 4, 3},
        {"an add of what Qt still holds", TrayRequest::Add, all, secondIcon, "Tavvy", 4, 3},
    };
    for (const Step& step : steps) {
        NotifyIconData data = RecordFor(&owner, step.flags);
        // Icon and tooltip are set even in steps whose flags leave them out, to show that an
        // unflagged value is not taken over.
        data.hIcon = step.icon;
        std::strcpy(data.szTip, step.tip);
        shell.NotifyIcon(step.request, data);
        EXPECT_EQ(shell.IconSetCount(), step.iconSets) << step.name;
        EXPECT_EQ(shell.ToolTipSetCount(), step.toolTipSets) << step.name;
    }
}

// The first modify fails because nothing was added. The later requests follow an add and still
// return false, so the caller can tell that no icon is on show.
TEST(QtTrayShell, WithoutATrayHostRequestsFailHonestly)
{
    CQtTrayShell shell;
    NotifiedWindow owner;
    EXPECT_FALSE(shell.TrayAvailable());
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Modify, RecordFor(&owner))) << "nothing added yet";
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Add, RecordFor(&owner)));
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Modify, RecordFor(&owner)));
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Delete, RecordFor(&owner)));
}

// Takes one shell through a host's presence, loss and return. The watcher has to be up before the
// shell is built, as the first checks expect the shell to know of it at once.
TEST(QtTrayShell, StatusNotifierHostIsFollowedWhenItGoesAndComesBack)
{
    std::unique_ptr<ChildProcess> watcher = StartWatcher();
    if (!watcher) {
        // A first start that fails skips the test, as the mock may not be installed. The second
        // start below is asserted instead, since by then it has worked once.
        GTEST_SKIP() << "python3-dbusmock could not stand in for the watcher";
    }
    CQtTrayShell shell;
    EXPECT_TRUE(shell.ActivationOnlyHost());
    EXPECT_TRUE(shell.TrayAvailable());
    NotifiedWindow owner;
    EXPECT_TRUE(shell.NotifyIcon(TrayRequest::Add, RecordFor(&owner)));

    // One activation from such a host is the restore request.
    shell.OnActivated(QSystemTrayIcon::Trigger);
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].lParam, WM_LBUTTONDBLCLK);

    // Connected before the watcher stops, so that the signal for the loss cannot be missed.
    QSignalSpy changes(&shell, &CQtTrayShell::trayAvailabilityChanged);
    watcher->Stop();
    ASSERT_TRUE(WaitFor([&] { return changes.count() >= 1; }, 10000));
    // The first emission's first argument is the new availability.
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(shell.TrayAvailable());
    EXPECT_FALSE(shell.NotifyIcon(TrayRequest::Modify, RecordFor(&owner)));

    watcher = StartWatcher();
    ASSERT_TRUE(watcher);
    // The spy is not cleared, so the return of the host is the second emission. It may already
    // have arrived while StartWatcher was running the event loop.
    ASSERT_TRUE(WaitFor([&] { return changes.count() >= 2; }, 10000));
    EXPECT_TRUE(changes.at(1).at(0).toBool());
    EXPECT_TRUE(shell.TrayAvailable());
    // No second add is made: the shell must have kept the record while the host was gone for this
    // modify to succeed.
    EXPECT_TRUE(shell.NotifyIcon(TrayRequest::Modify, RecordFor(&owner)));
    EXPECT_TRUE(shell.NotifyIcon(TrayRequest::Delete, RecordFor(&owner)));
}

}  // namespace

}  // namespace voltrace
