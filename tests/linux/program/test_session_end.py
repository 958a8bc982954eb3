# SPDX-License-Identifier: MIT
"""Every way a desktop session ends leaves the exit-time save on disk, with the real
program: the Wayland compositor's exit (swaymsg exit) or its end by a signal under
headless sway, the X server's crash, logind announcing the machine's shutdown."""

import os
import signal
import time
import unittest

from harness import Battery, SAMPLES_PER_CURVE, Session
from sway_session import SwaySession, require_sway

SAMPLE_CURRENT = 4
RECORDED_AT_57 = {43.0}  # the discharge curve stores 100 minus the percentage


def recorded_discharge(session):
    profile = session.data_file()
    return {profile.values[1][i] for i in range(SAMPLES_PER_CURVE)
            if profile.states[1][i] == SAMPLE_CURRENT}


class WaylandSessionEndTest(unittest.TestCase):

    def setUp(self):
        require_sway(self)

    def test_every_end_of_the_wayland_session_saves_the_recording(self):
        ends = {
            "swaymsg exit": lambda s: s.logout(),
            "SIGTERM to sway": lambda s: s.sway.send_signal(signal.SIGTERM),
            "SIGTERM to the program": lambda s: s.send_signal(signal.SIGTERM),
        }
        for how, end in ends.items():
            with self.subTest(end=how), SwaySession(battery=Battery(percentage=57)) as s:
                view = s.wait_for_view()
                self.assertEqual(view["name"], "Tavelin Voltrace Version 1.14")
                time.sleep(1.5)  # the first tick records
                self.assertFalse(os.path.exists(s.data_path), "saved before the session ended")
                end(s)
                code = s.wait_exit(timeout=15)
                if how == "SIGTERM to the program":
                    self.assertEqual(code, 0, s.log("program"))
                self.assertEqual(recorded_discharge(s), RECORDED_AT_57, s.log("program"))
                self.assertEqual(os.listdir(s.workdir), ["Voltrace.dat"])


class X11SessionEndTest(unittest.TestCase):

    def test_the_x_server_going_away_saves_the_recording(self):
        with Session(battery=Battery(percentage=57)) as s:
            s.wait_for_window()
            time.sleep(1.5)
            s.kill_display()
            s.wait_exit(timeout=15)
            self.assertIn("X11 connection broke", s.log("program"))
            self.assertEqual(recorded_discharge(s), RECORDED_AT_57, s.log("program"))


class ShutdownTest(unittest.TestCase):

    def shutdown_delays(self, session):
        return [entry for entry in session.logind_inhibitors()
                if entry[0] == "shutdown" and entry[1] == "Voltrace" and entry[3] == "delay"]

    def test_logind_announcing_the_shutdown_ends_the_window_with_its_save(self):
        with Session(battery=Battery(percentage=57), logind=True) as s:
            s.wait_for_window()
            s.wait_until(lambda: self.shutdown_delays(s), timeout=10,
                         message="no delay inhibitor asks logind to wait for the save")
            time.sleep(1.5)
            s.prepare_for_shutdown(False)  # the end of a shutdown that did not happen
            time.sleep(1.0)
            self.assertIsNone(s.program.poll(), "PrepareForShutdown(false) ended the window")
            self.assertFalse(os.path.exists(s.data_path))

            s.prepare_for_shutdown(True)
            self.assertEqual(s.wait_exit(timeout=15), 0, s.log("program"))
            self.assertEqual(recorded_discharge(s), RECORDED_AT_57)


if __name__ == "__main__":
    unittest.main()
