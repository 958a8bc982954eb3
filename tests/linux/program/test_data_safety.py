# SPDX-License-Identifier: MIT
"""Data safety and the command line, with the real program: one window per data file,
special files under the data file's name, leftovers of killed saves, a data file that
cannot be written, where the data file lives (--data-dir, --xdg and the copy from the
home directory), and --help, --version and the display check without a display."""

import os
import shutil
import stat
import subprocess
import struct
import time
import unittest

from harness import (APP_ID, Battery, DATA_FILE_NAME, DATA_FILE_SIZE, DataFile, SAMPLES_PER_CURVE,
                     Session, private_mount_wrapper)

SAMPLE_OLDER = 3
SAMPLE_CURRENT = 4


def stored_profiles(charge_start):
    """A data file whose charge curve was recorded earlier: recognisable, never touched by a
    run on battery."""
    charge = [charge_start + 0.25 * i for i in range(SAMPLES_PER_CURVE)]
    discharge = [min(0.8 * i, 100.0) for i in range(SAMPLES_PER_CURVE)]
    states = [SAMPLE_OLDER] * 120 + [1] * 120 + [1] * SAMPLES_PER_CURVE
    return struct.pack("<480d", *charge, *discharge) + struct.pack("<480i", *states) \
        + struct.pack("<2i", 120, 0)


def recorded_discharge(profile):
    return [profile.values[1][i] for i in range(SAMPLES_PER_CURVE)
            if profile.states[1][i] == SAMPLE_CURRENT]


def choose_hide(session, window):
    """Window > Hide through the menu bar's mnemonics."""
    session.key("alt+w", window=window)
    time.sleep(0.5)
    session.key("h")


class SingleInstanceTest(unittest.TestCase):

    def test_a_second_start_shows_the_first_window_and_ends(self):
        with Session(battery=Battery(percentage=57), tray_host=True) as s:
            window = s.wait_for_window()
            time.sleep(1.5)  # a tick or two on the discharge curve
            choose_hide(s, window)
            s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                         message="Hide did not hide the window")

            s.set_battery(percentage=20)  # what a second recorder would have written
            second = s.run(env_changes={"XDG_ACTIVATION_TOKEN": "token-from-the-launcher"})
            self.assertEqual(second.returncode, 0, second.stderr)
            self.assertEqual(len(second.stdout.splitlines()), 1, second.stdout)
            self.assertIn("already running", second.stdout)
            s.wait_until(lambda: s.window_is_viewable(window), timeout=10,
                         message="the running window was not shown")
            self.assertEqual(s.find_windows(name="^Tavelin Voltrace"), [window])
            s.wait_until(lambda: s.focused_window() == window, timeout=10,
                         message="the shown window did not take the focus")

            s.set_battery(percentage=57)
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            profile = s.data_file()
        recorded = recorded_discharge(profile)
        self.assertTrue(recorded, "the first window recorded nothing")
        # The first window's recording: 100 - 57, and 100 - 20 where a minute began meanwhile.
        self.assertTrue(set(recorded) <= {43.0, 80.0}, recorded)

    def test_a_second_start_restores_a_minimised_window(self):
        # With no tray host, Hide minimises. With no window manager either, the request to
        # be iconified stays in the window's WM_HINTS.
        def iconic():
            return "Iconic State" in s.xprop(window, "WM_HINTS")
        with Session(battery=Battery(percentage=57)) as s:
            window = s.wait_for_window()
            choose_hide(s, window)
            s.wait_until(iconic, timeout=10, message="Hide did not minimise the window")
            second = s.run()
            self.assertEqual(second.returncode, 0, second.stderr)
            s.wait_until(lambda: not iconic(), timeout=10,
                         message="the minimised window was not restored")
            s.wait_until(lambda: s.focused_window() == window, timeout=10,
                         message="the restored window did not take the focus")
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)

    def test_a_killed_window_leaves_a_lock_that_the_next_start_takes_over(self):
        with Session(battery=Battery(percentage=57)) as s:
            s.wait_for_window()
            s.send_signal(9)
            s.wait_exit()
            s.start_program()
            window = s.wait_for_window()
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(len(s.read_data_file()), DATA_FILE_SIZE)

    def test_windows_on_different_data_files_run_side_by_side(self):
        with Session(battery=Battery(percentage=57)) as s:
            s.wait_for_window()
            os.mkdir(os.path.join(s.workdir, "other"))
            other = s._spawn("other", [s.binary, "--data-dir", "other"], cwd=s.workdir)
            s.wait_until(lambda: len(s.find_windows(name="^Tavelin Voltrace")) == 2, timeout=15,
                         message="the window on the other data file did not open")
            self.assertIsNone(other.poll())


class SpecialDataFileTest(unittest.TestCase):

    def make_special(self, kind, path):
        if kind == "fifo":
            os.mkfifo(path)
        elif kind == "directory":
            os.mkdir(path)
        elif kind == "device":
            os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))  # the null device

    def test_a_special_file_under_the_data_file_name_is_left_alone(self):
        for kind, is_kind in (("fifo", stat.S_ISFIFO), ("directory", stat.S_ISDIR),
                              ("device", stat.S_ISCHR)):
            with self.subTest(kind=kind), Session(start_program=False) as s:
                try:
                    self.make_special(kind, s.data_path)
                except PermissionError as error:
                    self.skipTest("cannot make a device node here (%s)" % error)
                started = time.monotonic()
                s.start_program()
                window = s.wait_for_window(timeout=10)
                self.assertLess(time.monotonic() - started, 2.0, "the window took too long")
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)
                self.assertTrue(is_kind(os.lstat(s.data_path).st_mode))
                if kind == "directory":
                    self.assertEqual(os.listdir(s.data_path), [])
                self.assertEqual(os.listdir(s.workdir), [DATA_FILE_NAME])
                warnings = [line for line in s.log("program").splitlines()
                            if "not a regular file" in line]
                self.assertEqual(len(warnings), 1, s.log("program"))


class LeftoverTemporaryFileTest(unittest.TestCase):

    def test_the_next_start_removes_what_a_killed_save_left(self):
        stored = stored_profiles(10.0)
        with Session(start_program=False, data=stored) as s:
            leftover = s.data_path + ".tmp.4242.0"    # a save killed before its rename
            with open(leftover, "wb") as f:
                f.write(stored[:1000])
            s.start_program()
            window = s.wait_for_window()
            s.wait_until(lambda: not os.path.exists(leftover), timeout=5,
                         message="the leftover temporary file is still there")
            self.assertEqual(os.listdir(s.workdir), [DATA_FILE_NAME])
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(os.listdir(s.workdir), [DATA_FILE_NAME])
            self.assertEqual(s.read_data_file()[:1920], stored[:1920])

    def test_files_of_other_names_stay(self):
        with Session(start_program=False) as s:
            others = ["Voltrace.dat.tmp.notes", "Voltrace.dat.tmp.12", "Other.dat.tmp.1.0",
                      "Voltrace.dat.tmp.1.2.3", "Voltrace.dat.bak"]
            for name in others:
                with open(os.path.join(s.workdir, name), "w") as f:
                    f.write("keep")
            s.start_program()
            window = s.wait_for_window()
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(sorted(os.listdir(s.workdir)), sorted(others + [DATA_FILE_NAME]))


class UnwritableDataFileTest(unittest.TestCase):

    def test_a_failed_save_warns_once_on_stderr_and_in_one_notification(self):
        stored = stored_profiles(30.0)
        with Session(start_program=False, data=stored, notifications=True) as s:
            # A read-only mount of the working directory: not even root may write there.
            wrapper = private_mount_wrapper(s.workdir, s.workdir, read_only=True)
            if wrapper is None:
                self.skipTest("no mount namespace can be made here")
            s.start_program(wrapper=wrapper)
            window = s.wait_for_window()
            time.sleep(1.5)
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            log = s.log("program")
            warnings = [line for line in log.splitlines() if "cannot be written" in line]
            self.assertEqual(len(warnings), 1, log)
            self.assertIn(s.data_path, warnings[0])
            sent = s.notification_calls()
            self.assertEqual(len(sent), 1, sent)
            self.assertIn(s.data_path, sent[0].body)
            # In the program's name, with its installed icon, so the desktop can group it.
            self.assertEqual((sent[0].app_name, sent[0].icon), ("Voltrace", APP_ID))
            self.assertEqual(str(sent[0].hints.get("desktop-entry")), APP_ID)
            self.assertEqual(s.read_data_file(), stored)


class DataLocationTest(unittest.TestCase):

    def test_data_dir_keeps_the_file_there(self):
        with Session(battery=Battery(percentage=57), args=["--data-dir", "profiles/a"]) as s:
            window = s.wait_for_window()
            time.sleep(1.5)  # the first tick records
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            chosen = os.path.join(s.workdir, "profiles", "a", DATA_FILE_NAME)
            with open(chosen, "rb") as f:
                self.assertTrue(recorded_discharge(DataFile.parse(f.read())))
            self.assertFalse(os.path.exists(s.data_path))

    def xdg_file(self, s):
        return os.path.join(s.home, ".local", "share", "voltrace", DATA_FILE_NAME)

    def test_the_first_xdg_start_copies_the_home_file(self):
        home_profiles = stored_profiles(20.0)
        with Session(battery=Battery(percentage=57), start_program=False) as s:
            home_file = os.path.join(s.home, DATA_FILE_NAME)
            with open(home_file, "wb") as f:
                f.write(home_profiles)
            s.start_program(["--xdg"])
            window = s.wait_for_window()
            time.sleep(1.5)
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            with open(self.xdg_file(s), "rb") as f:
                moved = f.read()
            with open(home_file, "rb") as f:
                self.assertEqual(f.read(), home_profiles, "the home file was changed")
            self.assertFalse(os.path.exists(s.data_path))
        self.assertEqual(moved[:1920], home_profiles[:1920])
        self.assertTrue(recorded_discharge(DataFile.parse(moved)))

    def test_an_xdg_file_is_never_overwritten_by_the_home_file(self):
        with Session(battery=Battery(percentage=57), start_program=False,
                     extra_env={}) as s:
            xdg_data = os.path.join(s.home, "xdg-data")
            s.env["XDG_DATA_HOME"] = xdg_data
            os.makedirs(os.path.join(xdg_data, "voltrace"))
            xdg_file = os.path.join(xdg_data, "voltrace", DATA_FILE_NAME)
            with open(xdg_file, "wb") as f:
                f.write(stored_profiles(40.0))
            with open(os.path.join(s.home, DATA_FILE_NAME), "wb") as f:
                f.write(stored_profiles(20.0))
            s.start_program(["--xdg"])
            window = s.wait_for_window()
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            with open(xdg_file, "rb") as f:
                self.assertEqual(f.read()[:1920], stored_profiles(40.0)[:1920])


class WithoutDisplayTest(unittest.TestCase):

    def test_help_and_version_need_no_display(self):
        with Session(start_program=False) as s:
            for args, expected in ((["--help"], "Usage: voltrace"), (["--version"], "voltrace 1.14")):
                with self.subTest(args=args):
                    result = s.run(args, unset=("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"))
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertIn(expected, result.stdout)
            self.assertEqual(os.listdir(s.workdir), [])

    def test_the_window_without_a_display_says_so_and_exits_2(self):
        with Session(start_program=False) as s:
            for env in ({"QT_QPA_PLATFORM": None}, {"QT_QPA_PLATFORM": "xcb"},
                        {"QT_QPA_PLATFORM": "wayland"}):
                with self.subTest(env=env):
                    unset = ["DISPLAY", "WAYLAND_DISPLAY"] + [k for k, v in env.items() if v is None]
                    result = s.run(env_changes={k: v for k, v in env.items() if v is not None},
                                   unset=unset)
                    self.assertEqual(result.returncode, 2, result.stderr)
                    lines = result.stderr.splitlines()
                    self.assertEqual(len(lines), 1, result.stderr)
                    self.assertIn("graphical session (X11 or Wayland)", lines[0])
            self.assertEqual(os.listdir(s.workdir), [])

    def test_autostart_writes_and_removes_the_login_entry(self):
        with Session(start_program=False) as s:
            entry = os.path.join(s.home, ".config", "autostart", "io.github.voltrace.Voltrace.desktop")
            unset = ("DISPLAY", "WAYLAND_DISPLAY")
            on = s.run(["--autostart", "on"], unset=unset)
            self.assertEqual(on.returncode, 0, on.stderr)
            with open(entry) as f:
                text = f.read()
            self.assertIn("[Desktop Entry]", text)
            exec_line = [line for line in text.splitlines() if line.startswith("Exec=")]
            self.assertEqual(len(exec_line), 1, text)
            self.assertTrue(exec_line[0].endswith(" --xdg"), exec_line)
            if shutil.which("desktop-file-validate"):
                check = subprocess.run(["desktop-file-validate", entry], stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT)
                self.assertEqual(check.returncode, 0, check.stdout)
            off = s.run(["--autostart", "off"], unset=unset)
            self.assertEqual(off.returncode, 0, off.stderr)
            self.assertFalse(os.path.exists(entry))
            self.assertEqual(os.listdir(s.workdir), [])


if __name__ == "__main__":
    unittest.main()
