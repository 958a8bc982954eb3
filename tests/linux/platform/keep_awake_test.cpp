// SPDX-License-Identifier: MIT
#include "tests/linux/platform/dbus_fixture.h"
#include "linux/platform/keep_awake.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>

#include <vector>

#include <gtest/gtest.h>

namespace voltrace {

namespace {

// Exercises CKeepAwake against mocked logind, portal and GNOME session services on test buses. A
// test starts the services it wants to be present, then sends requests and pumps the event loop,
// since grants, releases and owner changes arrive asynchronously. Results are checked from two
// sides: the hold the object reports, and what the mocks recorded as inhibitors, calls or log
// lines. Requests must go on for a hold to last, so tests either repeat them like a ticking window
// or stop them to see the release.
const QString LOGIND = QStringLiteral("org.freedesktop.login1");
const QString PORTAL = QStringLiteral("org.freedesktop.portal.Desktop");
const QString GNOME = QStringLiteral("org.gnome.SessionManager");

const QString MOCKS_DIR = QStringLiteral(VOLTRACE_TEST_MOCKS_DIR);

class KeepAwakeTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with buses that did
    // not come up.
    void SetUp() override { ASSERT_TRUE(buses.Ready()); }

    QProcess* StartLogind()
    {
        // The flag is true for logind, which is looked up on the system bus, and false for the
        // portal and GNOME mocks on the session bus. The last string names the mock's log, which
        // some tests read back.
        return buses.StartMock({QStringLiteral("--template"), QStringLiteral("logind")}, LOGIND, true,
                               QStringLiteral("logind"));
    }
    QProcess* StartPortal()
    {
        return buses.StartMock({QStringLiteral("--template"), MOCKS_DIR + "/portal_inhibit.py"}, PORTAL,
                               false, QStringLiteral("portal"));
    }
    QProcess* StartGnomeSession()
    {
        return buses.StartMock({QStringLiteral("--template"), MOCKS_DIR + "/gnome_session.py"}, GNOME, false,
                               QStringLiteral("gnome"));
    }

    // logind's inhibitors as "what|who|mode" lines.
    QStringList LogindInhibitors()
    {
        const QString out = buses.Python(QStringLiteral(
            "m = dbus.Interface(system.get_object('org.freedesktop.login1', '/org/freedesktop/login1'),"
            " 'org.freedesktop.login1.Manager')\n"
            "for what, who, why, mode, uid, pid in m.ListInhibitors():\n"
            "    print(f'{what}|{who}|{mode}')\n"));
        // Splitting an empty string would give a list with one empty entry, so no output is turned
        // into an empty list. Otherwise isEmpty() would never hold once the inhibitors are gone.
        return out.isEmpty() ? QStringList() : out.split('\n');
    }

    // The arguments of each call to method on a mock, one line per call.
    QStringList Calls(const QString& service, const QString& path, const QString& method)
    {
        // Arguments are joined with bars, so an empty first argument leaves a leading bar: an
        // empty string followed by 4 reads "|4|...". The checks on the Inhibit calls depend on
        // this form.
        const QString out =
            buses.Python(QStringLiteral("for when, args in mock(session, '%1', '%2').GetMethodCalls('%3'):\n"
                                        "    print('|'.join(str(a) for a in args))\n")
                             .arg(service, path, method));
        return out.isEmpty() ? QStringList() : out.split('\n');
    }

    // Requests once a tick for the given time, as the window does while Keep Awake is checked.
    void RequestFor(CKeepAwake& keepAwake, int milliseconds, int tickMs = 250)
    {
        // Time is counted in ticks, not measured: 3000 ms at 250 ms a tick makes 12 requests. The
        // loop ends with a pump, so the last request is already one tick old on return.
        for (int elapsed = 0; elapsed < milliseconds; elapsed += tickMs) {
            keepAwake.RequestKeepAwake();
            Pump(tickMs);
        }
    }

    // As a fixture member this outlives the CKeepAwake objects local to the test bodies, so the
    // buses are still there when those let go of their inhibitors.
    TestBuses buses;
};

TEST_F(KeepAwakeTest, LogindInhibitorIsHeldWhileRequestsComeAndGoneAfter)
{
    ASSERT_TRUE(StartLogind());
    CKeepAwake keepAwake(buses.Session(), buses.System());
    keepAwake.RequestKeepAwake();
    ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::Logind; }));
    EXPECT_EQ(LogindInhibitors(), QStringList{QStringLiteral("sleep|Voltrace|block")});

    // Renewing keeps the one inhibitor; it does not take more.
    RequestFor(keepAwake, 3000);
    // The requests went on for longer than the release delay, so the inhibitor is still there only
    // because they renewed it. An exact comparison also catches a second one.
    EXPECT_EQ(LogindInhibitors(), QStringList{QStringLiteral("sleep|Voltrace|block")});

    // About two seconds after the last request it goes.
    Pump(CKeepAwake::RELEASE_DELAY_MS - 1000);
    // The last request was about 250 ms old before this pause, which is 1000 ms shorter than the
    // release delay. That leaves roughly 750 ms in which the hold must still stand.
    EXPECT_EQ(keepAwake.CurrentHold(), CKeepAwake::Hold::Logind);
    ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::None; }, 3000));
    // The object's own state and logind's list are checked separately, as the service may drop the
    // inhibitor a little after the object reports none.
    EXPECT_TRUE(WaitUntil([&] { return LogindInhibitors().isEmpty(); }));

    // Checking Keep Awake again takes a new one.
    keepAwake.RequestKeepAwake();
    ASSERT_TRUE(WaitUntil([&] { return LogindInhibitors().size() == 1; }));
}

TEST_F(KeepAwakeTest, ReleasedWhenTheObjectGoes)
{
    ASSERT_TRUE(StartLogind());
    {
        // The inner scope destroys the object while the buses and logind are still running, so
        // only its destructor can account for the inhibitor going away.
        CKeepAwake keepAwake(buses.Session(), buses.System());
        keepAwake.RequestKeepAwake();
        ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::Logind; }));
    }
    EXPECT_TRUE(WaitUntil([&] { return LogindInhibitors().isEmpty(); }));
}

TEST_F(KeepAwakeTest, PortalComesFirst)
{
    // All three services are present, so the result shows which one is preferred and not merely
    // which one was there. The other two must not have been asked at all.
    ASSERT_TRUE(StartLogind());
    ASSERT_TRUE(StartGnomeSession());
    ASSERT_TRUE(StartPortal());
    CKeepAwake keepAwake(buses.Session(), buses.System());
    keepAwake.RequestKeepAwake();
    ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::Portal; }));
    const QStringList inhibits = Calls(PORTAL, QStringLiteral("/org/freedesktop/portal/desktop"), "Inhibit");
    ASSERT_EQ(inhibits.size(), 1);
    EXPECT_TRUE(inhibits[0].startsWith(QStringLiteral("|4|")))
        << inhibits[0].toStdString();  // no window, suspend
    EXPECT_TRUE(LogindInhibitors().isEmpty());
    EXPECT_TRUE(Calls(GNOME, QStringLiteral("/org/gnome/SessionManager"), "Inhibit").isEmpty());

    // Released by closing the request object the portal handed out (the mock logs the
    // calls on all its objects).
    EXPECT_TRUE(WaitUntil(
        [&] { return buses.CountLogLines(QStringLiteral("portal"), QStringLiteral(" Close")) == 1; }, 5000));
    // No request followed the first, so it was the release delay running out that ended the hold.
    EXPECT_EQ(keepAwake.CurrentHold(), CKeepAwake::Hold::None);
}

TEST_F(KeepAwakeTest, GnomeSessionWhenThereIsNoPortal)
{
    ASSERT_TRUE(StartLogind());
    ASSERT_TRUE(StartGnomeSession());
    CKeepAwake keepAwake(buses.Session(), buses.System());
    keepAwake.RequestKeepAwake();
    ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::GnomeSession; }));
    const QStringList inhibits = Calls(GNOME, QStringLiteral("/org/gnome/SessionManager"), "Inhibit");
    ASSERT_EQ(inhibits.size(), 1);
    // Only both ends of the joined arguments are compared; the reason text between them may change
    // without breaking the test.
    EXPECT_TRUE(inhibits[0].startsWith(QStringLiteral("voltrace|0|"))) << inhibits[0].toStdString();
    EXPECT_TRUE(inhibits[0].endsWith(QStringLiteral("|4"))) << inhibits[0].toStdString();
    EXPECT_TRUE(LogindInhibitors().isEmpty());

    // Released with the cookie it was given.
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Comparing the whole list also requires that Uninhibit was called exactly once.
            return Calls(GNOME, QStringLiteral("/org/gnome/SessionManager"), "Uninhibit") ==
                   QStringList{"42"};
        },
        5000));
}

TEST_F(KeepAwakeTest, InhibitorIsTakenAnewWhenItsServiceGoes)
{
    ASSERT_TRUE(StartLogind());
    // The process is kept so that the test can stop it later; logind is already running as the
    // service to fall back on.
    QProcess* gnome = StartGnomeSession();
    ASSERT_TRUE(gnome);
    CKeepAwake keepAwake(buses.Session(), buses.System());
    keepAwake.RequestKeepAwake();
    ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::GnomeSession; }));

    buses.Stop(gnome);  // its inhibitors went with it
    // The window goes on requesting once a tick.
    EXPECT_TRUE(WaitUntil([&] {
        // The request belongs inside the condition: it is repeated while waiting, so the object
        // gets the ticks on which it can ask the next service.
        keepAwake.RequestKeepAwake();
        return keepAwake.CurrentHold() == CKeepAwake::Hold::Logind;
    }));
    EXPECT_EQ(LogindInhibitors().size(), 1);
}

TEST_F(KeepAwakeTest, InhibitorIsTakenAnewWhenANewServiceTakesTheNameOver)
{
    // A portal started with --replace takes the name straight from the running one,
    // whose inhibitors end with it; the bus reports only a new owner.
    ASSERT_TRUE(StartPortal());
    CKeepAwake keepAwake(buses.Session(), buses.System());
    keepAwake.RequestKeepAwake();
    ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::Portal; }));

    // Each connection to a bus has its own unique name, so a changed owner proves that the second
    // mock really took over before the test goes on.
    const QString firstOwner = buses.Session().interface()->serviceOwner(PORTAL).value();
    ASSERT_TRUE(buses.StartMock({QStringLiteral("--template"), MOCKS_DIR + "/portal_inhibit.py"}, PORTAL,
                                false, QStringLiteral("portal-replacement")));
    ASSERT_TRUE(
        WaitUntil([&] { return buses.Session().interface()->serviceOwner(PORTAL).value() != firstOwner; }));
    // The window goes on requesting once a tick; the new portal is asked for an inhibitor.
    EXPECT_TRUE(WaitUntil([&] {
        keepAwake.RequestKeepAwake();
        // The new mock starts with no recorded calls, so a count of one is the request made to it
        // and not the one its predecessor received.
        return Calls(PORTAL, QStringLiteral("/org/freedesktop/portal/desktop"), "Inhibit").size() == 1;
    }));
    // The hold read Portal before the takeover as well, so this check proves something only after
    // the call count above.
    EXPECT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::Portal; }));
}

TEST_F(KeepAwakeTest, NothingToAskIsReportedAndAServiceThatComesIsTakenAtTheNextRound)
{
    constexpr int RETRY_MS = 1500;
    // A short retry interval keeps the wait for the second round within the test's time.
    CKeepAwake keepAwake(buses.Session(), buses.System(), RETRY_MS);
    QList<bool> reported;
    QObject::connect(&keepAwake, &CKeepAwake::availabilityChanged,
                     [&](bool available) { reported << available; });
    EXPECT_TRUE(keepAwake.Available()) << "nothing said before the first round";

    // This makes two requests 250 ms apart, both well inside the 1500 ms retry interval, so the
    // second one must not start another round or report again.
    RequestFor(keepAwake, 500);
    EXPECT_EQ(keepAwake.CurrentHold(), CKeepAwake::Hold::None);
    EXPECT_FALSE(keepAwake.Available());
    EXPECT_EQ(reported, QList<bool>{false}) << "told once, not at every request";

    ASSERT_TRUE(StartLogind());
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Logind appearing is not enough by itself here: requests continue until the retry
            // interval has passed and a new round finds it. The limit is 1500 + 3000 = 4500 ms.
            keepAwake.RequestKeepAwake();
            return keepAwake.CurrentHold() == CKeepAwake::Hold::Logind;
        },
        RETRY_MS + 3000));
    EXPECT_EQ(LogindInhibitors().size(), 1);
    EXPECT_TRUE(keepAwake.Available());
    EXPECT_EQ(reported, (QList<bool>{false, true}));
}

TEST_F(KeepAwakeTest, ARefusedRoundIsAskedAgainOnlyAfterTheRetryInterval)
{
    // logind is there but refuses, as under a policy that denies inhibitors.
    ASSERT_TRUE(buses.StartMock({QStringLiteral("--template"), MOCKS_DIR + "/logind_refusing.py"}, LOGIND,
                                true, QStringLiteral("refusing")));
    constexpr int RETRY_MS = 1000;
    constexpr int TICK_MS = 100;
    CKeepAwake keepAwake(buses.Session(), buses.System(), RETRY_MS);
    QList<bool> reported;
    QObject::connect(&keepAwake, &CKeepAwake::availabilityChanged,
                     [&](bool available) { reported << available; });
    // 35 requests go out, one every 100 ms, yet with a 1000 ms interval only about four of them
    // may reach logind.
    RequestFor(keepAwake, 3500, TICK_MS);

    // The times logind received Inhibit, from the mock's log ("<seconds> Inhibit <args>",
    // then "<seconds> Inhibit raised: ...").
    QFile log(buses.Dir() + "/refusing.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    std::vector<double> asked;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // A refused call leaves two lines in the log. Only the one with the arguments counts;
        // counting the "raised:" line too would produce gaps near zero and fail the lower bound.
        if (words.size() > 2 && words[1] == "Inhibit" && words[2] != "raised:") {
            asked.push_back(words[0].toDouble());
        }
    }
    ASSERT_GE(asked.size(), 3u) << "asked again after each interval";
    for (size_t i = 1; i < asked.size(); ++i) {
        // The log is in seconds: 12.00 and 13.05 give a gap of 1050 ms. Accepted are 980 to 1500
        // ms, because a round that falls due still waits for the next request, up to one tick
        // later, and the rest is slack for a slow machine.
        const double gapMs = (asked[i] - asked[i - 1]) * 1000;
        EXPECT_GE(gapMs, RETRY_MS - 20) << "round " << i;
        EXPECT_LE(gapMs, RETRY_MS + TICK_MS + 400) << "round " << i;
    }
    EXPECT_EQ(keepAwake.CurrentHold(), CKeepAwake::Hold::None);
    EXPECT_EQ(reported, QList<bool>{false});
}

TEST_F(KeepAwakeTest, StalledServiceNeitherHoldsTheTickNorPilesUpCalls)
{
    QProcess* logind = StartLogind();
    ASSERT_TRUE(logind);
    // Paused rather than stopped, the service stays on the bus but does not answer, so a call to
    // it hangs instead of failing.
    buses.Pause(logind);

    CKeepAwake keepAwake(buses.Session(), buses.System());
    qint64 slowest = 0;
    for (int tick = 0; tick < 8; ++tick) {
        QElapsedTimer timer;
        timer.start();
        keepAwake.RequestKeepAwake();
        // Only the request itself is timed, not the pump after it; a request that waited for
        // logind's reply would show here.
        slowest = std::max(slowest, timer.elapsed());
        Pump(250);
    }
    EXPECT_LT(slowest, 250);

    buses.Resume(logind);
    keepAwake.RequestKeepAwake();
    ASSERT_TRUE(WaitUntil([&] { return keepAwake.CurrentHold() == CKeepAwake::Hold::Logind; }));
    EXPECT_EQ(LogindInhibitors().size(), 1);  // the ticks of the stall asked once
}

TEST_F(KeepAwakeTest, GrantArrivingAfterRequestsStoppedIsGivenBack)
{
    QProcess* logind = StartLogind();
    ASSERT_TRUE(logind);
    buses.Pause(logind);
    CKeepAwake keepAwake(buses.Session(), buses.System());
    keepAwake.RequestKeepAwake();
    Pump(CKeepAwake::RELEASE_DELAY_MS + 500);  // unchecked while the call hangs

    buses.Resume(logind);
    // The late inhibitor is taken and at once let go.
    Pump(1000);
    EXPECT_EQ(keepAwake.CurrentHold(), CKeepAwake::Hold::None);
    // The object's state alone would not reveal an inhibitor that was granted late and then
    // forgotten, so logind's own list must be empty too.
    EXPECT_TRUE(WaitUntil([&] { return LogindInhibitors().isEmpty(); }));
}

}  // namespace

}  // namespace voltrace
