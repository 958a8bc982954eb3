# SPDX-License-Identifier: MIT
"""Battery warnings as a user meets them: the mocked UPower's battery runs down through
the low and the critical level while the window (or --watch) runs; the desktop
notifications arrive at the mocked notification service, and the critical command,
a script that records its call, runs once."""

import os
import stat
import time
import unittest

from harness import APP_ID, Battery, STATE_CHARGING, STATE_DISCHARGING, Session

NO_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY")
URGENCY_NORMAL = 1
URGENCY_CRITICAL = 2


def minutes_left(percent):
    """The battery life the platform reads for the harness's 50 Wh battery at 10 W."""
    return int(50.0 * percent / 100.0 / 10.0 * 60.0)


def write_settings(session, text):
    folder = os.path.join(session.env["XDG_CONFIG_HOME"], "voltrace")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "voltrace.conf")
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)
    return path


def recording_command(session):
    """A script that appends its arguments, one a line, and a marker to a file."""
    record = os.path.join(session.home, "called.txt")
    script = os.path.join(session.home, "on-critical")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nfor word in "$@"; do printf "%s\\n" "$word" >> "{0}"; done\n'
                'echo end >> "{0}"\necho to-stdout\nexit 3\n'.format(record))
    os.chmod(script, stat.S_IRWXU)
    return script, record


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


def battery_at(session, percent, on_battery=True):
    session.set_battery(percentage=float(percent), on_battery=on_battery,
                        state=STATE_DISCHARGING if on_battery else STATE_CHARGING)


class BatteryWarningsTest(unittest.TestCase):

    def settle(self, session, seconds=2.5):
        """Lets the program take a few readings of the mocked battery."""
        time.sleep(seconds)

    def wait_for_notifications(self, session, count):
        session.wait_until(lambda: len(session.notification_calls()) >= count, timeout=10,
                           message="%d notifications did not arrive: %r"
                           % (count, session.notifications()))
        return session.notification_calls()

    def run_down(self, session, record):
        """Runs the battery down through both levels, then onto mains, and checks what
        was shown and run at each step."""
        battery_at(session, 20)
        self.settle(session)
        self.assertEqual(session.notification_calls(), [])
        battery_at(session, 14)
        low = self.wait_for_notifications(session, 1)
        battery_at(session, 13)
        battery_at(session, 16)
        battery_at(session, 12)
        self.settle(session)
        self.assertEqual(len(session.notification_calls()), 1, session.notifications())
        self.assertEqual(read_lines(record), [])
        battery_at(session, 4)
        calls = self.wait_for_notifications(session, 2)
        session.wait_until(lambda: "end" in read_lines(record), timeout=10,
                           message="the critical command did not run")
        battery_at(session, 3)
        self.settle(session)
        for notification, percent, urgency in ((low[0], 14, URGENCY_NORMAL),
                                               (calls[1], 4, URGENCY_CRITICAL)):
            word = "low" if urgency == URGENCY_NORMAL else "critical"
            self.assertEqual(notification.summary, "Battery %s: %d %%, about 0:%02d left"
                             % (word, percent, minutes_left(percent)))
            self.assertEqual(int(notification.hints["urgency"]), urgency)
            self.assertEqual((notification.app_name, notification.icon), ("Voltrace", APP_ID))
            self.assertEqual(str(notification.hints.get("desktop-entry")), APP_ID)
        self.assertEqual(len(session.notification_calls()), 2)
        # Once, with its words as split without a shell: the quoted one stays whole and
        # the $ is not expanded.
        self.assertEqual(read_lines(record), ["first word", "$HOME", "end"])

        # On mains nothing warns, however low; the next discharge warns again.
        battery_at(session, 3, on_battery=False)
        self.settle(session)
        battery_at(session, 2, on_battery=False)
        self.settle(session)
        self.assertEqual(len(session.notification_calls()), 2)
        self.assertEqual(read_lines(record), ["first word", "$HOME", "end"])
        battery_at(session, 14)
        self.wait_for_notifications(session, 3)
        self.assertTrue(session.notification_calls()[2].summary.startswith("Battery low: 14 %"))

    def test_the_window_warns_at_both_levels_and_runs_the_command_once(self):
        with Session(start_program=False, notifications=True, battery=Battery(percentage=30)) as s:
            script, record = recording_command(s)
            write_settings(s, "[warn]\nenabled=true\ncritical_command=%s \"first word\" $HOME\n" % script)
            s.start_program()
            s.wait_for_window()
            self.run_down(s, record)
            log = s.log("program")
            self.assertIn("ended with exit status 3", log)
            self.assertIn("to-stdout", log)

    def test_watch_warns_by_default_and_keeps_its_output_for_the_status_line(self):
        with Session(start_program=False, notifications=True, battery=Battery(percentage=30)) as s:
            script, record = recording_command(s)
            write_settings(s, "[warn]\ncritical_command=%s \"first word\" $HOME\n" % script)
            watch = s.spawn(["--watch"], unset=NO_DISPLAY)
            self.run_down(s, record)
            watch.terminate()
            out, _ = watch.communicate(timeout=10)
            self.assertEqual(watch.returncode, 0)
            self.assertNotIn(b"to-stdout", out, "the command's output went into the status line")

    def test_who_warns_without_being_told(self):
        # A desktop start and --watch warn unless the file says not to; a bare start and
        # --data-dir warn only where it says so.
        cases = (
            ((), None, False),
            (("--data-dir", "."), None, False),
            (("--xdg",), None, True),
            ((), "[warn]\nenabled=true\n", True),
            (("--xdg",), "[warn]\nenabled=false\n", False),
            (("--xdg",), "[warn]\nlow=20\n", True),
        )
        for args, settings, warns in cases:
            with self.subTest(args=args, settings=settings), \
                    Session(start_program=False, notifications=True,
                            battery=Battery(percentage=18)) as s:
                if settings is not None:
                    write_settings(s, settings)
                s.start_program(args)
                s.wait_for_window()
                battery_at(s, 14)
                if warns:
                    self.wait_for_notifications(s, 1)
                else:
                    self.settle(s, 3)
                self.assertEqual(len(s.notification_calls()), 1 if warns else 0, s.notifications())

    def test_settings_are_taken_up_when_the_file_changes(self):
        with Session(start_program=False, notifications=True, battery=Battery(percentage=30)) as s:
            s.start_program()
            s.wait_for_window()
            battery_at(s, 18)
            self.settle(s)
            self.assertEqual(s.notification_calls(), [])
            # Made after the start, folder and all; the level lies above the charge.
            write_settings(s, "[warn]\nenabled=true\nlow=20\ncritical=abc\n")
            calls = self.wait_for_notifications(s, 1)
            self.assertTrue(calls[0].summary.startswith("Battery low: 18 %"), calls[0].summary)
            # The refused value is named once, however often the folder changes.
            with open(os.path.join(os.path.dirname(write_settings(s, "[warn]\nenabled=true\nlow=20\n"
                                                                  "critical=abc\n")),
                                   "other"), "w") as f:
                f.write("x")
            self.settle(s)
            log = s.log("program")
            self.assertEqual(log.count("warn/critical=abc"), 1, log)
            # The default critical level, 5, holds.
            battery_at(s, 6)
            self.settle(s)
            self.assertEqual(len(s.notification_calls()), 1)
            # Replaced as an editor saves it: turned off, nothing warns...
            write_settings(s, "[warn]\nenabled=false\n")
            self.settle(s)
            battery_at(s, 5)
            self.settle(s)
            self.assertEqual(len(s.notification_calls()), 1)
            # ...and turned on again, the level reached meanwhile is told at once.
            write_settings(s, "[warn]\nenabled=true\n")
            calls = self.wait_for_notifications(s, 2)
            self.assertTrue(calls[1].summary.startswith("Battery critical: 5 %"), calls[1].summary)

    def test_without_a_notification_service_stderr_says_so_once_and_the_command_runs(self):
        with Session(start_program=False, battery=Battery(percentage=30)) as s:
            script, record = recording_command(s)
            write_settings(s, "[warn]\nenabled=true\ncritical_command=%s\n" % script)
            s.start_program()
            s.wait_for_window()
            battery_at(s, 14)
            self.settle(s)
            battery_at(s, 4)
            s.wait_until(lambda: "end" in read_lines(record), timeout=10,
                         message="the critical command did not run")
            self.settle(s)
            log = s.log("program")
            self.assertEqual(log.count("could not be shown as a desktop notification"), 1, log)
            self.assertEqual(read_lines(record), ["end"])


if __name__ == "__main__":
    unittest.main()
