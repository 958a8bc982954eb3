// SPDX-License-Identifier: MIT
#include "linux/app/keep_awake_notice.h"
#include "linux/cli/autostart.h"
#include "linux/platform/desktop_notifier.h"
#include "tests/support/child_process.h"
#include "tests/support/ci.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace voltrace {

namespace {

// Drives a CKeepAwakeNotice with a check box and a mocked notification daemon, and checks both
// what the box says and what reaches the desktop. The fixture starts the daemon in a child process
// and waits for its name on the session bus. A test then toggles the box or reports availability,
// compares the box's tool tip and accessible description through the Expect helpers, and reads the
// recorded Notify calls back through Sent. The notice is a local of the test while the box and the
// notifier belong to the fixture, so both outlive it.
const QString NOTIFICATIONS = QStringLiteral("org.freedesktop.Notifications");
const QString USUAL_DESCRIPTION = QStringLiteral("Keeps the computer from sleeping while this window runs");

// What one Notify call to the notification service carried.
struct SentNotification {
    QString appName;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
};

class KeepAwakeNoticeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // python3-dbusmock's notification daemon on the suite's private session bus.
        m_daemon = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/python3", "-m", "dbusmock", "-l", "/dev/null", "--template", "notification_daemon"});
        // The child runs before it has claimed its bus name, so the name is polled for up to 15
        // seconds while Qt events go on being handled.
        const QDeadlineTimer deadline(15000);
        while (!DaemonRunning() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (!DaemonRunning()) {
            // TearDown also runs after a SetUp that skipped or failed. A null pointer tells it
            // that there is nothing to stop or wait for.
            m_daemon.reset();
            VOLTRACE_SKIP_OR_FAIL_WITHOUT_SERVICE("the mocked notification daemon did not start");
        }
        // Set before a test builds its notice, so ExpectUsual can tell that the original
        // description came back.
        m_check.setAccessibleDescription(USUAL_DESCRIPTION);
    }

    void TearDown() override
    {
        if (m_daemon) {
            m_daemon->Stop();
            // The next test starts a daemon under the same name. Without this wait its SetUp could
            // take the one going away for its own.
            const QDeadlineTimer deadline(5000);
            while (DaemonRunning() && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        }
    }

    static bool DaemonRunning()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        return bus != nullptr && bus->isServiceRegistered(NOTIFICATIONS).value();
    }

    // Every Notify call the daemon received, once those on their way have arrived.
    std::vector<SentNotification> Sent()
    {
        m_notifier.Flush(5000);
        // The mock logs calls by method name, and reading the log does not clear it, so each Sent
        // counts from the start of the test.
        QDBusMessage call = QDBusMessage::createMethodCall(
            NOTIFICATIONS, QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetMethodCalls"));
        call << QStringLiteral("Notify");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        std::vector<SentNotification> sent;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // A function that returns a value cannot use a fatal ASSERT, so the failure is
            // recorded and the empty list returned.
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return sent;
        }
        // An array of structures, each a time and an array of variants, which has to be read in
        // order. The const matters: it picks the reading overloads of beginStructure and the like,
        // where a non-const object would get the writing ones.
        const QDBusArgument calls = reply.arguments().at(0).value<QDBusArgument>();
        calls.beginArray();
        while (!calls.atEnd()) {
            // Read only to move past it to the arguments.
            qulonglong when = 0;
            QList<QVariant> args;
            calls.beginStructure();
            calls >> when;
            calls.beginArray();
            while (!calls.atEnd()) {
                QDBusVariant arg;
                calls >> arg;
                args << arg.variant();
            }
            calls.endArray();
            calls.endStructure();
            // Checked after endStructure, so that continue leaves the reader at the next call and
            // not inside this one.
            if (args.size() != 8) {
                ADD_FAILURE() << "Notify with " << args.size() << " arguments";
                continue;
            }
            // Indexes 1, 5 and 7 are left out: the id to replace, the actions and the timeout. The
            // hints arrive as a still packed D-Bus map, hence the cast.
            sent.push_back({args[0].toString(), args[2].toString(), args[3].toString(), args[4].toString(),
                            qdbus_cast<QVariantMap>(args[6])});
        }
        calls.endArray();
        return sent;
    }

    void ExpectUsual(const char* when)
    {
        EXPECT_EQ(m_check.toolTip(), QString()) << when;
        EXPECT_EQ(m_check.accessibleDescription(), USUAL_DESCRIPTION) << when;
    }

    void ExpectNotInEffect(const char* when)
    {
        EXPECT_EQ(m_check.toolTip(), QStringLiteral("not in effect: no service to keep the computer awake"))
            << when;
        EXPECT_EQ(m_check.accessibleDescription(),
                  QStringLiteral("not in effect: no service to keep the computer awake"))
            << when;
    }

    std::unique_ptr<ChildProcess> m_daemon;
    // Made with the fixture, so it exists before SetUp has started the daemon.
    CDesktopNotifier m_notifier;
    QCheckBox m_check;
};

TEST_F(KeepAwakeNoticeTest, SaidOnTheCheckBoxWhileItLastsAndNotifiedOnce)
{
    CKeepAwakeNotice notice(m_check, m_notifier);
    m_check.setChecked(true);
    // Ticking the box alone changes nothing, as no availability has been reported yet.
    ExpectUsual("checked, before any round");

    notice.OnAvailabilityChanged(false);
    ExpectNotInEffect("no service");
    std::vector<SentNotification> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].appName, QStringLiteral("Voltrace"));
    EXPECT_EQ(sent[0].icon, QString::fromLatin1(APP_ID));
    EXPECT_EQ(sent[0].hints.value(QStringLiteral("desktop-entry")).toString(), QString::fromLatin1(APP_ID));
    // Urgency 1 is "normal" in the notification specification.
    EXPECT_EQ(sent[0].hints.value(QStringLiteral("urgency")).toInt(), 1);
    EXPECT_FALSE(sent[0].summary.isEmpty());
    EXPECT_TRUE(sent[0].body.contains(QStringLiteral("not in effect: no service to keep the computer awake")))
        << sent[0].body.toStdString();

    // Unchecked nothing is asked, so nothing is said; checked again it is said again,
    // but the user has been told already.
    m_check.setChecked(false);
    ExpectUsual("unchecked");
    m_check.setChecked(true);
    ExpectNotInEffect("checked again");

    notice.OnAvailabilityChanged(true);
    ExpectUsual("a service took the request");
    notice.OnAvailabilityChanged(false);
    ExpectNotInEffect("the service went again");
    // The box went to "not in effect" three times here, at the first report, at the second tick
    // and at the last report, yet the log holds one call.
    EXPECT_EQ(Sent().size(), 1u) << "told once";
}

TEST_F(KeepAwakeNoticeTest, NothingIsSaidOfAnUncheckedBoxUntilItIsChecked)
{
    CKeepAwakeNotice notice(m_check, m_notifier);
    // The last round ended with no service just after the box was unchecked.
    notice.OnAvailabilityChanged(false);
    ExpectUsual("unchecked");
    EXPECT_TRUE(Sent().empty());

    // No new report comes in between: the notice remembers the earlier one, and the tick alone
    // brings out both the text and the notification.
    m_check.setChecked(true);
    ExpectNotInEffect("checked");
    EXPECT_EQ(Sent().size(), 1u);
}

}  // namespace

}  // namespace voltrace
