# SPDX-License-Identifier: MIT
"""One window per data file, as the guard meets the machine: another real user who
makes the names a guard in /tmp would take, connections that send nothing, a runtime
directory whose path is too long for a socket's name, and, under headless sway, a
second start that brings a covered or hidden window to the front with the activation
token its launcher gave it."""

import glob
import os
import resource
import signal
import socket
import stat
import subprocess
import time
import unittest

from harness import (MAIN_WINDOW_TITLE, PYTHON_WITH_DBUSMOCK, Battery, Session, start_status_notifier_watcher,
                     user_dirs, without_buses)
from sway_session import APP_ID, SwaySession, require_sway
from users import UnprivilegedUser, require_users

WAYLAND_CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wayland_client.py")

TITLE_PATTERN = "^" + MAIN_WINDOW_TITLE.replace(".", r"\.") + "$"


def cpu_seconds(pid):
    """User and system time a process has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def plant(other, kind, path):
    """What another user leaves where a guard in /tmp would make its directory."""
    if kind == "directory":
        other.run("mkdir", "-m", "0777", path)
    elif kind == "link":
        other.run("ln", "-s", other.home, path)
    elif kind == "file":
        other.run("touch", path)


class OneWindowTest(unittest.TestCase):

    def test_what_another_user_makes_in_tmp_lets_no_second_window_open(self):
        require_users(self)
        with UnprivilegedUser("owner", home=True) as owner, UnprivilegedUser("other", home=True) as other:
            data_dir = os.path.join(owner.home, "data")
            owner.run("mkdir", data_dir)
            planted = "/tmp/voltrace-%d" % owner.uid
            for kind in ("directory", "link", "file"):
                with self.subTest(planted=kind), Session(start_program=False, upower=False) as s:
                    try:
                        plant(other, kind, planted)
                        before = os.lstat(planted)
                        # The owner's session: no runtime directory, no XDG directories named and no buses.
                        session = dict(env_changes={"HOME": owner.home, **without_buses()},
                                       unset=("XDG_RUNTIME_DIR", *user_dirs(owner.home)),
                                       wrapper=owner.wrapper())
                        first = s.spawn(["--data-dir", data_dir], **session)
                        s.wait_until(lambda: first.poll() is not None or s.find_windows(name=TITLE_PATTERN),
                                     timeout=20, message="the first window did not open")
                        self.assertIsNone(first.poll(), s.log("spawned"))

                        second = s.run(["--data-dir", data_dir], timeout=10, **session)
                        self.assertEqual(second.returncode, 0, second.stderr)
                        self.assertIn("its window is shown", second.stdout)
                        time.sleep(0.5)
                        self.assertEqual(len(s.find_windows(name=TITLE_PATTERN)), 1, "a second window opened")

                        # The guard took the owner's own place and left the other user's alone.
                        lock_dir = os.path.join(owner.home, ".cache", "voltrace")
                        info = os.lstat(lock_dir)
                        self.assertTrue(stat.S_ISDIR(info.st_mode))
                        self.assertEqual((info.st_uid, stat.S_IMODE(info.st_mode)), (owner.uid, 0o700))
                        after = os.lstat(planted)
                        self.assertEqual((after.st_uid, after.st_mode, after.st_ino),
                                         (before.st_uid, before.st_mode, before.st_ino))
                        if kind == "directory":
                            self.assertEqual(os.listdir(planted), [])

                        first.send_signal(signal.SIGTERM)
                        self.assertEqual(first.wait(20), 0)
                        first.stdout.close()
                    finally:
                        if os.path.isdir(planted) and not os.path.islink(planted):
                            os.rmdir(planted)
                        elif os.path.lexists(planted):
                            os.unlink(planted)

    def test_idle_connections_neither_use_up_nor_busy_the_window(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if soft < 1400:
            resource.setrlimit(resource.RLIMIT_NOFILE, (max(1400, min(hard, 4096)), max(hard, 1400)))
        with Session(start_program=False) as s:
            # A desktop session's usual limit on open descriptors.
            s.start_program(wrapper=["prlimit", "--nofile=1024:1024"])
            s.wait_for_window()
            socket_path = s.wait_until(lambda: glob.glob(os.path.join(s.env["XDG_RUNTIME_DIR"], "voltrace",
                                                                      "*.socket")),
                                       timeout=10, message="the window does not listen")[0]
            idle = []
            try:
                for _ in range(1100):
                    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    connection.connect(socket_path)
                    idle.append(connection)
                time.sleep(1.5)
                used = cpu_seconds(s.program.pid)
                time.sleep(2.0)
                self.assertLess(cpu_seconds(s.program.pid) - used, 0.5, "the window is busy")
                self.assertLess(len(os.listdir("/proc/%d/fd" % s.program.pid)), 200)
                self.assertIsNone(s.program.poll())

                # The idle ones still open, a start is answered.
                second = s.run(timeout=10)
                self.assertEqual(second.returncode, 0, second.stderr)
                self.assertIn("its window is shown", second.stdout)
            finally:
                for connection in idle:
                    connection.close()
            s.send_signal(signal.SIGTERM)
            self.assertEqual(s.wait_exit(), 0)

    def test_a_runtime_directory_too_long_for_a_socket_name(self):
        with Session(start_program=False) as s:
            runtime = os.path.join(s.env["XDG_RUNTIME_DIR"], "r" * 40, "u" * 40)
            os.makedirs(runtime, mode=0o700)
            s.env["XDG_RUNTIME_DIR"] = runtime
            s.start_program()
            s.wait_for_window()
            started = time.monotonic()
            second = s.run(timeout=10)
            self.assertEqual(second.returncode, 0, second.stderr)
            self.assertIn("its window is shown", second.stdout)
            self.assertLess(time.monotonic() - started, 2.0)
            self.assertEqual(len(s.find_windows(name=TITLE_PATTERN)), 1)
            s.send_signal(signal.SIGTERM)
            self.assertEqual(s.wait_exit(), 0)


def wayland_client(session, *args):
    """Runs wayland_client.py in the sway session as its user; returns what it printed."""
    result = subprocess.run([PYTHON_WITH_DBUSMOCK, WAYLAND_CLIENT, *args], env=session.env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30,
                            **session._popen_options())
    if result.returncode != 0:
        raise RuntimeError("wayland_client.py %s failed: %s" % (" ".join(args), result.stderr.decode()))
    return result.stdout.decode().strip()


class WaylandShowTest(unittest.TestCase):

    def test_a_second_start_activates_a_covered_or_hidden_window_with_its_token(self):
        require_sway(self)
        with SwaySession(battery=Battery(percentage=57), start_program=False) as s:
            # Activation focuses (sway's own default only marks the window urgent), and
            # windows that appear take no focus of their own, as under a compositor that
            # keeps new windows from stealing it: only the token can bring the window up.
            s.swaymsg("focus_on_window_activation", "focus")
            s.swaymsg("no_focus", '[app_id="%s"]' % APP_ID)
            start_status_notifier_watcher(s)
            s.start_program()
            first = s.wait_for_view()["pid"]
            other_dir = os.path.join(s.workdir, "other")
            os.mkdir(other_dir)
            s._own(other_dir)
            other = s.spawn(["--data-dir", "other"])
            s.wait_until(lambda: len(s.views()) == 2, timeout=15, message="the covering window did not open")

            def focused():
                view = s.focused_view()
                return view and view.get("pid")

            def focus(pid):
                s.swaymsg("[pid=%d]" % pid, "focus")
                s.wait_until(lambda: focused() == pid, timeout=5, message="sway did not focus the window")

            def start_again(token):
                second = s.run(env_changes={"XDG_ACTIVATION_TOKEN": token} if token else {})
                self.assertEqual(second.returncode, 0, second.stderr)
                self.assertIn("its window is shown", second.stdout)

            # Covered by the other window (both float, the same size, in the middle).
            focus(other.pid)
            start_again(None)
            time.sleep(1.0)
            self.assertEqual(focused(), other.pid, "without a token the window took the focus")
            start_again(wayland_client(s, "token"))
            s.wait_until(lambda: focused() == first, timeout=5,
                         message="the covered window was not activated with the token")

            # Hidden into the tray: the token is used once the window is on the screen again.
            # A loaded machine may open the menu after its item's key has gone by: the keys
            # are typed again until the window has gone.
            for attempt in range(3):
                wayland_client(s, "keys", "alt+w", "h")
                try:
                    s.wait_until(lambda: [v["pid"] for v in s.views(APP_ID)] == [other.pid], timeout=5,
                                 message="Window > Hide did not hide the window")
                    break
                except AssertionError:
                    if attempt == 2:
                        raise
            focus(other.pid)
            start_again(wayland_client(s, "token"))
            self.assertIn(first, [v["pid"] for v in s.views(APP_ID)], "said shown, but not mapped")
            s.wait_until(lambda: focused() == first, timeout=5,
                         message="the window shown from the tray was not activated with the token")
            other.stdout.close()


if __name__ == "__main__":
    unittest.main()
