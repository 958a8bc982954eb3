# SPDX-License-Identifier: MIT
"""One window per data file, as the guard meets the machine: another real user who
makes the names a guard in /tmp would take, connections that send nothing, and a
runtime directory whose path is too long for a socket's name."""

import glob
import os
import resource
import signal
import socket
import stat
import time
import unittest

from harness import MAIN_WINDOW_TITLE, Session, skip_or_fail_without_service
from system_users import TemporaryUser, can_make_users

TITLE_PATTERN = "^" + MAIN_WINDOW_TITLE.replace(".", r"\.") + "$"
# What a session of a user with no runtime directory and no buses of its own looks like.
NO_BUS = "unix:path=/nonexistent/bus"


def cpu_seconds(pid):
    """User and system time a process has used so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def plant(other, kind, path):
    """What another user leaves where a guard in /tmp would make its directory."""
    if kind == "directory":
        other.run(["mkdir", "-m", "0777", path])
    elif kind == "link":
        other.run(["ln", "-s", other.home, path])
    elif kind == "file":
        other.run(["touch", path])


class OneWindowTest(unittest.TestCase):

    def test_what_another_user_makes_in_tmp_lets_no_second_window_open(self):
        if not can_make_users():
            skip_or_fail_without_service(self, "needs root, useradd and setpriv to make two users")
        with TemporaryUser("own") as owner, TemporaryUser("oth") as other:
            data_dir = os.path.join(owner.home, "data")
            owner.run(["mkdir", data_dir])
            planted = "/tmp/voltrace-%d" % owner.uid
            for kind in ("directory", "link", "file"):
                with self.subTest(planted=kind), Session(start_program=False, upower=False) as s:
                    try:
                        plant(other, kind, planted)
                        before = os.lstat(planted)
                        # The owner's session: no runtime directory and no buses.
                        session = dict(env_changes={"HOME": owner.home, "DBUS_SESSION_BUS_ADDRESS": NO_BUS,
                                                    "DBUS_SYSTEM_BUS_ADDRESS": NO_BUS},
                                       unset=("XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                              "XDG_DATA_HOME"),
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


if __name__ == "__main__":
    unittest.main()
