# SPDX-License-Identifier: MIT
"""Every way a desktop session ends leaves the exit-time save on disk, with the real
program: the Wayland compositor's exit (swaymsg exit) or its end by a signal under
headless sway, the X server's crash, logind announcing the machine's shutdown, an X
session manager's save and end (xsmp_manager, a small one of the tests' own); and a
display that is named but cannot be opened ends with one line and exit code 2."""

import os
import select
import signal
import socket
import subprocess
import time
import unittest

from harness import Battery, Session, unavailable
from sway_session import SwaySession, require_sway

RECORDED_AT_57 = {43.0}  # the discharge curve stores 100 minus the percentage


def recorded_discharge(session):
    return set(session.data_file().measured_now(1))


class WaylandSessionEndTest(unittest.TestCase):

    def setUp(self):
        require_sway(self)

    def test_every_end_of_the_wayland_session_saves_the_recording(self):
        ends = {
            "swaymsg exit": lambda s: s.logout(),
            "SIGTERM to sway": lambda s: s.sway.send_signal(signal.SIGTERM),
            "sway killed": lambda s: s.sway.send_signal(signal.SIGKILL),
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
                self.assertGreaterEqual(code, 0, "ended by a signal:\n" + s.log("program"))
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
            self.assertGreaterEqual(s.wait_exit(timeout=15), 0, "ended by a signal")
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


class XsmpManager:
    """The tests' X session manager (XSMP_MANAGER): commands go to its standard input,
    what its clients do comes back a line at a time."""

    def __init__(self, test, env):
        path = os.environ.get("XSMP_MANAGER")
        if not path:
            unavailable(test, "XSMP_MANAGER is not set")
        self.process = subprocess.Popen([path], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        test.addCleanup(self.close)
        listening = self.next_line(timeout=10)
        if not listening.startswith("listening "):
            raise RuntimeError("the session manager did not start: %r" % listening)
        self.address = listening.split(" ", 1)[1]
        self._pending = b""

    def next_line(self, timeout=10):
        deadline = time.monotonic() + timeout
        buffered = getattr(self, "_pending", b"")
        while b"\n" not in buffered:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.process.stdout], [], [], left)[0]:
                raise AssertionError("the session manager said nothing within %d s" % timeout)
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                raise AssertionError("the session manager ended")
            buffered += chunk
        line, self._pending = buffered.split(b"\n", 1)
        return line.decode()

    def send(self, command):
        self.process.stdin.write((command + "\n").encode())
        self.process.stdin.flush()

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()
        # Its listening socket, should it have been killed before it removed it.
        leftover = "/tmp/.ICE-unix/%d" % self.process.pid
        if os.path.exists(leftover):
            os.unlink(leftover)


class SessionManagerTest(unittest.TestCase):

    def test_a_session_managers_saves_keep_the_window_and_its_end_saves_and_ends_it(self):
        with Session(battery=Battery(percentage=57), start_program=False) as s:
            manager = XsmpManager(self, s.env)
            s.env["SESSION_MANAGER"] = manager.address
            s.start_program()
            s.wait_for_window()
            self.assertEqual(manager.next_line(), "registered")
            time.sleep(1.5)
            for save in ("checkpoint", "shutdown"):
                # A checkpoint, then the save before the session ends: each saves the
                # recording now, and the window goes on until the manager ends it.
                manager.send(save)
                self.assertEqual(manager.next_line(), "save-yourself-done 1", save)
                self.assertEqual(recorded_discharge(s), RECORDED_AT_57, save)
                time.sleep(1.0)
                self.assertIsNone(s.program.poll(), "the program ended at " + save)
                os.unlink(s.data_path)
            manager.send("die")
            self.assertEqual(s.wait_exit(timeout=15), 0, s.log("program"))
            self.assertEqual(recorded_discharge(s), RECORDED_AT_57)


class StaleDisplayTest(unittest.TestCase):
    # No X server has this display: the harness's Xvfb takes the first free number.
    STALE_X = ":4099"

    def stale_wayland_socket(self, session):
        """A compositor's socket left behind by its crash: the file is there, nothing
        listens."""
        name = "wayland-stale"
        left = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        left.bind(os.path.join(session.runtime, name))
        left.close()
        return name

    def test_a_named_display_that_cannot_be_opened_ends_with_one_line_and_exit_2(self):
        with Session(start_program=False) as s:
            stale_wayland = self.stale_wayland_socket(s)
            cases = [
                ({"DISPLAY": self.STALE_X}, ["DISPLAY=" + self.STALE_X]),
                ({"WAYLAND_DISPLAY": stale_wayland}, ["WAYLAND_DISPLAY=" + stale_wayland]),
                ({"WAYLAND_DISPLAY": "wayland-never-made"}, ["WAYLAND_DISPLAY=wayland-never-made"]),
                ({"DISPLAY": self.STALE_X, "WAYLAND_DISPLAY": stale_wayland},
                 ["DISPLAY=" + self.STALE_X, "WAYLAND_DISPLAY=" + stale_wayland]),
                ({"DISPLAY": self.STALE_X, "QT_QPA_PLATFORM": "xcb"}, ["DISPLAY=" + self.STALE_X]),
                ({"WAYLAND_DISPLAY": stale_wayland, "QT_QPA_PLATFORM": "wayland"},
                 ["WAYLAND_DISPLAY=" + stale_wayland]),
            ]
            for env, named in cases:
                with self.subTest(env=env):
                    unset = [name for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")
                             if name not in env]
                    result = s.run(env_changes=env, unset=unset)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    lines = result.stderr.splitlines()
                    self.assertEqual(len(lines), 1, result.stderr)
                    self.assertIn("graphical session (X11 or Wayland)", lines[0])
                    self.assertIn("none could be opened", lines[0])
                    for variable in named:
                        self.assertIn(variable, lines[0])
                    self.assertEqual(os.listdir(s.workdir), [])

    def test_a_stale_wayland_display_beside_a_working_x_display_opens_the_window(self):
        with Session(start_program=False) as s:
            stale_wayland = self.stale_wayland_socket(s)
            window_program = s.spawn(env_changes={"WAYLAND_DISPLAY": stale_wayland},
                                     unset=["QT_QPA_PLATFORM"])
            s.wait_until(lambda: window_program.poll() is not None
                         or s.find_windows(name="^Tavelin Voltrace"), timeout=20,
                         message="no window opened on the X display")
            self.assertIsNone(window_program.poll(), s.log("spawned"))
            window_program.send_signal(signal.SIGTERM)
            self.assertEqual(window_program.wait(15), 0)
            window_program.stdout.close()
            # What Qt said while it tried the Wayland display is passed on, not swallowed.
            self.assertIn("wl_display", s.log("spawned"))


if __name__ == "__main__":
    unittest.main()
