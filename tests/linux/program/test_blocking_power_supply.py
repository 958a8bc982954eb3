# SPDX-License-Identifier: MIT
"""The program on a machine without UPower whose power_supply tree stops answering, as
some embedded controllers do for seconds: the tree is served by FUSE
(blocking_power_tree.py) and bind-mounted over /sys/class/power_supply in a mount
namespace of the program's own. While a read of the tree hangs, the window goes on
answering, and its end saves the data file and ends the process at once."""

import contextlib
import json
import os
import signal
import subprocess
import time
import unittest

from harness import (DATA_FILE_SIZE, PYTHON_WITH_DBUSMOCK, Session, private_mount_wrapper,
                     unavailable)
from test_accessibility import main_window, names

POWER_SUPPLY = "/sys/class/power_supply"
BLOCKING_TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "blocking_power_tree.py")
SUPPLIES = {
    "BAT0": {"type": "Battery", "scope": "System", "present": "1", "status": "Discharging",
             "capacity": "57", "energy_now": "28500000", "energy_full": "50000000",
             "power_now": "10000000"},
    "AC": {"type": "Mains", "online": "0"},
}
# What the window's end may take, signal to process gone, with the data file saved.
END_WITHIN_S = 1.0
# The status command's wait for a first reading, and some room.
STATUS_WITHIN_S = 5.0


class BlockingPowerSupplyTest(unittest.TestCase):

    @contextlib.contextmanager
    def tree(self, session, held):
        """Serves SUPPLIES over FUSE, its reads held from the start where held is true;
        gives (hold file, wrapper). At the end held reads are let go and the tree is
        unmounted."""
        if not os.path.exists(POWER_SUPPLY):
            unavailable(self, "this machine has no %s to mount over" % POWER_SUPPLY)
        base = os.path.join(session.workdir, "..", "fuse")
        mountpoint = os.path.join(base, "power_supply")
        os.makedirs(mountpoint)
        tree_json = os.path.join(base, "supplies.json")
        with open(tree_json, "w") as f:
            json.dump(SUPPLIES, f)
        hold = os.path.join(base, "hold")
        daemon = session.start_service("tree", [PYTHON_WITH_DBUSMOCK, BLOCKING_TREE,
                                                mountpoint, tree_json, hold])
        deadline = time.monotonic() + 10
        while not os.path.ismount(mountpoint):
            if daemon.poll() is not None or time.monotonic() > deadline:
                unavailable(self, "FUSE cannot mount here: " + session.log("tree"))
            time.sleep(0.05)
        wrapper = private_mount_wrapper(mountpoint, POWER_SUPPLY)
        if wrapper is None:
            unavailable(self, "no mount namespace can be made here")
        if held:
            open(hold, "w").close()
        try:
            yield hold, wrapper
        finally:
            if os.path.exists(hold):
                os.remove(hold)
            daemon.terminate()  # it unmounts the tree as it ends
            try:
                daemon.wait(5)
            except subprocess.TimeoutExpired:
                daemon.kill()
                daemon.wait()
            if os.path.ismount(mountpoint):
                subprocess.run(["fusermount", "-u", "-z", mountpoint], check=False)

    def tree_log(self, session, kind):
        """The paths the tree was asked for, as "read" or "held" lines of its log."""
        return [line.split(" ", 1)[1] for line in session.log("tree").splitlines()
                if line.startswith(kind + " ")]

    def wait_for_labels(self, session, text):
        """Waits until a status text of the window reads text, as a screen reader finds it."""
        def shown():
            tree = session.accessible_tree()
            window = main_window(tree) if tree else None
            return window is not None and text in names(window, "label")
        session.wait_until(shown, timeout=20, interval=0.3,
                           message="the window never showed %r" % text)

    def check_window_answers_and_ends(self, session, end_by):
        """With a read of the tree held: a second start is answered, and the end (Escape or
        SIGTERM) saves the data file and ends the process within END_WITHIN_S."""
        window = session.wait_for_window()
        session.wait_until(lambda: self.tree_log(session, "held"), timeout=10,
                           message="the program never read the held tree")
        time.sleep(1.5)  # a few ticks with the read held

        second = session.run([], timeout=15)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("its window is shown", second.stdout)

        self.assertFalse(os.path.exists(session.data_path))
        started = time.monotonic()
        if end_by == "SIGTERM":
            session.send_signal(signal.SIGTERM)
        else:
            session.key("Escape", window=window)
        try:
            code = session.program.wait(10)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end with a read of the tree held\n" + session.log("program"))
        took = time.monotonic() - started
        self.assertEqual(code, 0, session.log("program"))
        self.assertLess(took, END_WITHIN_S, "the end took %.2f s" % took)
        self.assertEqual(os.path.getsize(session.data_path), DATA_FILE_SIZE)
        self.assertTrue(self.tree_log(session, "held"), "the read was not held at the end")

    def test_a_tree_that_never_answers_from_the_start(self):
        for end_by in ("SIGTERM", "Escape"):
            with self.subTest(end_by=end_by), Session(upower=False, start_program=False) as s, \
                    self.tree(s, held=True) as (hold, wrapper):
                s.start_program(wrapper=wrapper)
                self.check_window_answers_and_ends(s, end_by)
                # The listing of the tree was what hung.
                self.assertEqual(self.tree_log(s, "held")[0], "/")

    def test_a_tree_that_stops_answering_after_the_first_reads(self):
        for end_by in ("SIGTERM", "Escape"):
            with self.subTest(end_by=end_by), \
                    Session(upower=False, start_program=False, accessibility=True) as s, \
                    self.tree(s, held=False) as (hold, wrapper):
                s.start_program(wrapper=wrapper)
                s.wait_for_window()
                # Several ticks' readings of the battery first, shown in the window.
                s.wait_until(lambda: self.tree_log(s, "read").count("/BAT0/capacity") >= 5,
                             timeout=15, message="the program did not read the tree")
                self.wait_for_labels(s, "57%")
                open(hold, "w").close()
                # The window goes on ticking: with no reading past the deadline it shows
                # the status as unavailable.
                self.wait_for_labels(s, "Unavailable")
                self.check_window_answers_and_ends(s, end_by)
                self.assertNotEqual(self.tree_log(s, "held")[0], "/")

    def test_the_status_command_tells_no_status_and_ends_while_the_tree_never_answers(self):
        with Session(upower=False, start_program=False) as s, self.tree(s, held=True) as (_, wrapper):
            started = time.monotonic()
            result = s.run(["--status"], unset=("DISPLAY", "WAYLAND_DISPLAY"), wrapper=wrapper)
            took = time.monotonic() - started
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout, "Unknown **% unknown\n")
            self.assertLess(took, STATUS_WITHIN_S)
            self.assertTrue(self.tree_log(s, "held"))


if __name__ == "__main__":
    unittest.main()
