# SPDX-License-Identifier: MIT
"""Data safety and the command line, with the real program: one window per data file,
special files under the data file's name, leftovers of killed saves, a data file that
cannot be written, where the data file lives (--data-dir, --xdg and the copy from the
home directory), and --help, --version and the display check without a display."""

import os
import shutil
import stat
import subprocess
import tempfile
import time
import unittest

from harness import (APP_ID, Battery, DATA_FILE_NAME, DATA_FILE_SIZE, DataFile, SAMPLE_OLDER,
                     SAMPLES_PER_CURVE, Session, data_file_bytes, private_mount_wrapper, unavailable,
                     user_dirs, without_buses)
from users import UnprivilegedUser, require_users


def stored_profiles(charge_start):
    """A data file whose charge curve was recorded earlier: recognisable, never touched by a
    run on battery."""
    charge = [charge_start + 0.25 * i for i in range(SAMPLES_PER_CURVE)]
    discharge = [min(0.8 * i, 100.0) for i in range(SAMPLES_PER_CURVE)]
    states = [SAMPLE_OLDER] * 120 + [1] * 120 + [1] * SAMPLES_PER_CURVE
    return data_file_bytes(charge, discharge, states, (120, 0))


def recorded_discharge(profile):
    return profile.measured_now(1)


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


class SharedDirectory:
    """A tree that two users share: a folder of the victim's own (0700) with their notes,
    a folder like /tmp (sticky, writable by all, root's) and the victim's runtime folder.
    Removed at the end."""

    NOTES = b"my own notes, not a data file\n"

    def __init__(self, victim):
        self.victim = victim

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="voltrace-shared-")
        os.chmod(self.root, 0o755)
        self.home = os.path.join(self.root, "home")
        self.tmp = os.path.join(self.root, "tmp")
        self.runtime = os.path.join(self.root, "runtime")
        for path, mode in ((self.home, 0o700), (self.tmp, 0o1777), (self.runtime, 0o700)):
            os.mkdir(path)
            os.chmod(path, mode)
        self.victim.chown(self.home, self.runtime)
        self.notes = self.victim_file("notes.txt", self.NOTES)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def victim_file(self, name, data):
        path = os.path.join(self.home, name)
        with open(path, "wb") as f:
            f.write(data)
        self.victim.chown(path)
        return path

    def start_as_victim(self, session, args, cwd):
        """The window, started by the victim from cwd, on the session's X server."""
        # The session's buses are root's; the victim has none.
        env = dict(session.env, HOME=self.home, XDG_RUNTIME_DIR=self.runtime, **user_dirs(self.home),
                   **without_buses())
        session.program = session._spawn("program", self.victim.command(session.binary, *args),
                                         env=env, cwd=cwd)
        return session.program


class PlantedLinkTest(unittest.TestCase):
    """Another user plants links where the victim's data file would be; fs.protected_symlinks
    may be off, as it is on many machines: the program's own rule must hold."""

    def run_window(self, s, shared, args, cwd):
        shared.start_as_victim(s, args, cwd)
        window = s.wait_for_window()
        time.sleep(1.5)  # a tick that records
        s.key("Escape", window=window)
        self.assertEqual(s.wait_exit(), 0, s.log("program"))
        return [line for line in s.log("program").splitlines() if line.startswith("voltrace:")]

    def test_another_users_link_is_left_alone_and_the_users_own_is_followed(self):
        require_users(self)
        with UnprivilegedUser("victim") as victim, UnprivilegedUser("intruder") as intruder, \
                SharedDirectory(victim) as shared:
            def plant(target, name):
                link = os.path.join(shared.tmp, name)
                intruder.run("ln", "-s", target, link)
                return link

            notes_inode = os.stat(shared.notes).st_ino
            planted_file = plant(shared.notes, DATA_FILE_NAME)
            # A folder of the victim's reached through the intruder's link, for --data-dir.
            plant(shared.home, "planted-dir")
            cases = [
                ("the working directory", [], shared.tmp),
                ("--data-dir", ["--data-dir", shared.tmp], shared.home),
                ("--data-dir through a link", ["--data-dir", os.path.join(shared.tmp, "planted-dir")],
                 shared.home),
            ]
            for what, args, cwd in cases:
                with self.subTest(what), Session(battery=Battery(percentage=57),
                                                 start_program=False) as s:
                    warnings = self.run_window(s, shared, args, cwd)
                    with open(shared.notes, "rb") as f:
                        self.assertEqual(f.read(), SharedDirectory.NOTES)
                    self.assertEqual(os.stat(shared.notes).st_ino, notes_inode)
                    self.assertEqual(os.readlink(planted_file), shared.notes)
                    self.assertEqual(sorted(os.listdir(shared.home)), ["notes.txt"],
                                     "nothing was written into the victim's folder: %s"
                                     % list(os.walk(shared.home)))
                    self.assertEqual(sorted(os.listdir(shared.tmp)), [DATA_FILE_NAME, "planted-dir"])
                    self.assertEqual(len(warnings), 1, s.log("program"))
                    self.assertIn("link that another user could have placed", warnings[0])
                    self.assertIn("the recording could not be saved", warnings[0])

            # The victim's own link in the same shared folder is theirs to keep a file elsewhere.
            own_dir = os.path.join(shared.root, "tmp2")
            os.mkdir(own_dir)
            os.chmod(own_dir, 0o1777)
            kept = shared.victim_file("kept.dat", stored_profiles(10.0))
            kept_inode = os.stat(kept).st_ino
            own_link = os.path.join(own_dir, DATA_FILE_NAME)
            victim.run("ln", "-s", kept, own_link)
            with Session(battery=Battery(percentage=57), start_program=False) as s:
                warnings = self.run_window(s, shared, [], own_dir)
                self.assertEqual(warnings, [])
            self.assertEqual(os.readlink(own_link), kept)
            # The victim has no power service here, so the save writes back what it loaded:
            # a new file under the old name shows that it went through the link.
            self.assertNotEqual(os.stat(kept).st_ino, kept_inode, "the save did not replace kept.dat")
            with open(kept, "rb") as f:
                self.assertEqual(f.read(), stored_profiles(10.0))
            self.assertEqual(sorted(os.listdir(own_dir)), [DATA_FILE_NAME])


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


def full_disk_wrapper(directory, data):
    """A command that execs the program with a small, full tmpfs mounted over directory
    (holding the data file data) in a mount namespace of its own; None where none can be
    made."""
    if private_mount_wrapper(directory, directory) is None:
        return None
    return ["unshare", "-m", "sh", "-c",
            'mount -t tmpfs -o size=64k voltrace-full "$0" && cp "$1" "$0/%s" && '
            '{ dd if=/dev/zero of="$0/filler" bs=4096 2>/dev/null; shift; exec "$@"; }'
            % DATA_FILE_NAME, directory, data]


class UnwritableDataFileTest(unittest.TestCase):

    def check_warning(self, log, data_path, reason):
        warnings = [line for line in log.splitlines() if line.startswith("voltrace:")]
        self.assertEqual(len(warnings), 1, log)
        self.assertIn(data_path + " cannot be written (%s)" % reason, warnings[0])
        self.assertIn("the recording could not be saved", warnings[0])
        self.assertNotIn("memory", warnings[0])
        return warnings[0]

    def test_a_failed_save_names_its_reason_on_stderr_and_in_one_notification(self):
        stored = stored_profiles(30.0)
        cases = (
            # A read-only mount of the working directory: not even root may write there.
            ("Read-only file system",
             lambda s: private_mount_wrapper(s.workdir, s.workdir, read_only=True)),
            ("No space left on device", lambda s: full_disk_wrapper(s.workdir, s.stored_copy)),
        )
        for reason, wrapper_for in cases:
            with self.subTest(reason), Session(start_program=False, data=stored,
                                               notifications=True) as s:
                s.stored_copy = os.path.join(s.home, "stored.dat")
                shutil.copy(s.data_path, s.stored_copy)
                wrapper = wrapper_for(s)
                if wrapper is None:
                    unavailable(self, "no mount namespace can be made here")
                s.start_program(wrapper=wrapper)
                window = s.wait_for_window()
                time.sleep(1.5)
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)
                warning = self.check_warning(s.log("program"), s.data_path, reason)
                sent = s.notification_calls()
                self.assertEqual(len(sent), 1, sent)
                self.assertEqual(sent[0].body, warning[len("voltrace: "):] + ".")
                # In the program's name, with its installed icon, so the desktop can group it.
                self.assertEqual((sent[0].app_name, sent[0].icon), ("Voltrace", APP_ID))
                self.assertEqual(str(sent[0].hints.get("desktop-entry")), APP_ID)
                self.assertEqual(s.read_data_file(), stored)

    def test_a_read_only_data_file_is_a_permission_the_user_lacks(self):
        require_users(self)
        with UnprivilegedUser("owner") as owner, SharedDirectory(owner) as shared, \
                Session(start_program=False) as s:
            data_path = shared.victim_file(DATA_FILE_NAME, stored_profiles(30.0))
            os.chmod(data_path, 0o444)
            shared.start_as_victim(s, [], shared.home)
            window = s.wait_for_window()
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            self.check_warning(s.log("program"), data_path, "Permission denied")
            with open(data_path, "rb") as f:
                self.assertEqual(f.read(), stored_profiles(30.0))


class DataLocationTest(unittest.TestCase):

    def test_data_dir_keeps_the_file_there(self):
        # A name that is no valid UTF-8 keeps its bytes.
        for directory in (b"profiles/a", b"caf\xe9/\xff\xfe"):
            with self.subTest(directory=directory), \
                    Session(battery=Battery(percentage=57), args=[b"--data-dir", directory]) as s:
                window = s.wait_for_window()
                time.sleep(1.5)  # the first tick records
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)
                chosen = os.path.join(os.fsencode(s.workdir), directory, DATA_FILE_NAME.encode())
                with open(chosen, "rb") as f:
                    self.assertTrue(recorded_discharge(DataFile.parse(f.read())))
                self.assertFalse(os.path.exists(s.data_path))
                self.assertEqual(os.listdir(os.fsencode(s.workdir)), [directory.split(b"/")[0]])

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

    def test_a_read_only_home_file_gives_a_copy_the_user_can_save(self):
        require_users(self)
        with UnprivilegedUser("owner") as owner, SharedDirectory(owner) as shared:
            home_file = shared.victim_file(DATA_FILE_NAME, stored_profiles(20.0))
            os.chmod(home_file, 0o444)
            home_inode = os.stat(home_file).st_ino
            xdg_file = os.path.join(shared.home, ".local", "share", "voltrace", DATA_FILE_NAME)
            # The first start copies; the second one saves over its own copy again.
            for start in ("first", "second"):
                with self.subTest(start), Session(start_program=False) as s:
                    shared.start_as_victim(s, ["--xdg"], shared.home)
                    window = s.wait_for_window()
                    time.sleep(1.5)
                    s.key("Escape", window=window)
                    self.assertEqual(s.wait_exit(), 0)
                    self.assertNotIn("voltrace:", s.log("program"))
                    self.assertEqual(stat.S_IMODE(os.stat(xdg_file).st_mode), 0o644)
                    with open(xdg_file, "rb") as f:
                        self.assertEqual(f.read(), stored_profiles(20.0))
            self.assertEqual(stat.S_IMODE(os.stat(home_file).st_mode), 0o444, "the home file was changed")
            self.assertEqual(os.stat(home_file).st_ino, home_inode)
            with open(home_file, "rb") as f:
                self.assertEqual(f.read(), stored_profiles(20.0))

    def test_a_large_or_odd_home_file_is_left_where_it_is_and_the_new_file_starts_empty(self):
        def large(path):
            with open(path, "wb") as f:
                f.write(stored_profiles(20.0) + b"\0" * (64 * 1024 + 1 - DATA_FILE_SIZE))
        for kind, make in (("larger than 64 KiB", large), ("fifo", os.mkfifo), ("directory", os.mkdir)):
            with self.subTest(kind), Session(battery=Battery(percentage=57), start_program=False) as s:
                home_file = os.path.join(s.home, DATA_FILE_NAME)
                make(home_file)
                before = os.lstat(home_file)
                started = time.monotonic()
                s.start_program(["--xdg"])
                window = s.wait_for_window(timeout=10)
                self.assertLess(time.monotonic() - started, 3.0, "the window took too long")
                time.sleep(1.5)
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)
                lines = [line for line in s.log("program").splitlines() if line.startswith("voltrace:")]
                self.assertEqual(len(lines), 1, s.log("program"))
                self.assertIn(home_file + " is not a regular file of at most 64 KiB", lines[0])
                self.assertIn("left where it is", lines[0])
                after = os.lstat(home_file)
                self.assertEqual((after.st_ino, after.st_mode, after.st_size, after.st_mtime_ns),
                                 (before.st_ino, before.st_mode, before.st_size, before.st_mtime_ns))
                with open(self.xdg_file(s), "rb") as f:
                    started_empty = DataFile.parse(f.read())
                self.assertEqual(started_empty.size, DATA_FILE_SIZE)
                self.assertEqual(started_empty.values[0][10], 5.0, "the home profiles were copied")
                self.assertTrue(recorded_discharge(started_empty))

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
