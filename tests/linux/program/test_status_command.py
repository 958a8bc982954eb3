# SPDX-License-Identifier: MIT
"""The modes without a window, run as a status bar runs them: --status, --json,
--format waybar, --watch and --export-csv, against a mocked UPower on a private bus and
with no display. They read the data file and never write, lock or clean anything."""

import datetime
import json
import os
import select
import signal
import struct
import subprocess
import time
import unittest
import xml.etree.ElementTree as ElementTree

from harness import (Battery, DATA_FILE_NAME, SAMPLE_OLDER, SAMPLE_PROJECTED, SAMPLES_PER_CURVE,
                     STATE_CHARGING, STATE_DISCHARGING, STATE_FULLY_CHARGED, Session, data_file_bytes,
                     private_mount_wrapper, unavailable)

NO_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY")
STATE_NAMES = ["empty", "projected", "spare", "older", "current"]

# The platform's figures for the harness's battery at 57 %: 28.5 Wh left at 10 W of a
# 50 Wh battery.
PLATFORM_REMAINING_S = 10260
PLATFORM_FULL_LIFE_S = 18000


def recorded_discharge_file():
    """A data file whose discharge curve was measured at a steady 0.5 points a minute from
    full to empty in 200 minutes: at 57 % (43 points used) 114 minutes remain."""
    charge = [min(0.5 * i, 200.0) for i in range(SAMPLES_PER_CURVE)]
    discharge = [min(0.5 * i, 100.0) for i in range(SAMPLES_PER_CURVE)]
    states = [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE \
        + [SAMPLE_OLDER] * 201 + [SAMPLE_PROJECTED] * 39
    return data_file_bytes(charge, discharge, states, (0, 201))


PROFILE_REMAINING_S = 114 * 60

HEALTH_FILE_NAME = "Voltrace-health.csv"
HEALTH_HEADER = "date,battery,energy_full_wh,energy_full_design_wh,cycles\n"
SVG = "{http://www.w3.org/2000/svg}"


def falling_history(key, count=7, first=47.0, step=0.52, design=52.0):
    """The history's lines for one battery recorded every 30 days up to today, its full
    charge falling by step Wh each time: with a 52 Wh design, one point of the design
    every 30 days, 365/30 points a year, 6 points over the 180 days of seven records."""
    today = datetime.date.today()
    lines = []
    for i in range(count):
        day = today - datetime.timedelta(days=30 * (count - 1 - i))
        lines.append("%s,%s,%.3f,%.3f,%d\n" % (day.isoformat(), key, first - step * i, design, 300 + i))
    return lines


def wake_ups(pid):
    """Per thread (by name and id) of the process, the sleeps it has woken from."""
    counts = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue  # a thread that has just ended
        counts["%s/%s" % (fields["Name"].strip(), tid)] = int(fields["voluntary_ctxt_switches"])
    return counts


def write_tree(tree, capacity):
    """A power_supply tree with one battery discharging at 10 W and a mains supply offline."""
    battery = os.path.join(tree, "BAT0")
    mains = os.path.join(tree, "AC")
    os.makedirs(battery)
    os.makedirs(mains)
    for directory, attributes in (
            (battery, {"type": "Battery", "status": "Discharging", "present": "1",
                       "capacity": str(capacity), "energy_now": "20000000",
                       "energy_full": "50000000", "power_now": "10000000"}),
            (mains, {"type": "Mains", "online": "0"})):
        for name, value in attributes.items():
            with open(os.path.join(directory, name), "w") as f:
                f.write(value + "\n")


class StatusCommandTest(unittest.TestCase):

    def assert_untouched(self, session, before):
        self.assertEqual(session.read_data_file(), before)
        self.assertEqual(sorted(os.listdir(session.workdir)), [DATA_FILE_NAME])
        runtime = session.env["XDG_RUNTIME_DIR"]
        self.assertEqual(os.listdir(runtime), [], "a mode without a window made a lock")

    def test_the_three_forms_read_the_platform_and_the_profile(self):
        stored = recorded_discharge_file()
        with Session(start_program=False, data=stored, battery=Battery(percentage=57)) as s:
            os.utime(s.data_path, (1_600_000_000, 1_600_000_000))
            text = s.run(["--status"], unset=NO_DISPLAY)
            as_json = s.run(["--json"], unset=NO_DISPLAY)
            waybar = s.run(["--format", "waybar"], unset=NO_DISPLAY)
            for result in (text, as_json, waybar):
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
            self.assert_untouched(s, stored)
            self.assertEqual(os.stat(s.data_path).st_mtime, 1_600_000_000)

        status = json.loads(as_json.stdout)
        self.assertEqual(status["source"], "Battery")
        self.assertEqual(status["percent"], 57)
        self.assertIs(status["charging"], False)
        self.assertIs(status["on_battery"], True)
        self.assertEqual(status["flags"], 0)
        self.assertEqual(status["remaining_s"], PLATFORM_REMAINING_S)
        self.assertEqual(status["full_life_s"], PLATFORM_FULL_LIFE_S)
        self.assertIsInstance(status["profile_remaining_s"], int)
        self.assertLessEqual(abs(status["profile_remaining_s"] - PROFILE_REMAINING_S), 90,
                             status["profile_remaining_s"])
        self.assertIs(status["profile_extrapolated"], False)
        self.assertEqual(status["profile_extrapolated_share"], 0)
        self.assertEqual(status["remaining_source"], "profile")
        self.assertIsNone(status["full_in_s"])
        self.assertIsNone(status["full_in_source"])
        self.assertEqual(status["data_file"], os.path.join(s.workdir, DATA_FILE_NAME))

        profile = status["profile_remaining_s"]
        hours_minutes = "%d:%02d" % (profile // 3600, profile // 60 % 60)
        self.assertEqual(text.stdout.strip(),
                         "Battery 57%% discharging, %s left (learned)" % hours_minutes)
        bar = json.loads(waybar.stdout)
        self.assertEqual(bar, {"text": "57% " + hours_minutes, "tooltip": text.stdout.strip(),
                               "class": "discharging", "percentage": 57})

    def test_states_and_waybar_classes(self):
        # (battery, --status line, waybar text, class)
        cases = [
            # 15 Wh missing at 10 W.
            (dict(percentage=70, state=STATE_CHARGING, on_battery=False, time_to_full=1800),
             "A/C Power 70% charging, 1:30 to full", "70%", "charging"),
            (dict(percentage=100, state=STATE_FULLY_CHARGED, on_battery=False, energy_rate=0.0),
             "A/C Power 100% full", "100%", "full"),
            (dict(percentage=80, state=STATE_DISCHARGING, on_battery=False, energy_rate=0.0),
             "A/C Power 80% not charging", "80%", "not-charging"),
            # On mains with the battery reporting discharging at 10 W (a charger too weak
            # for the load): the platform has a time to empty, but the machine does not run
            # on the battery, so no time stands beside "not charging".
            (dict(percentage=80, state=STATE_DISCHARGING, on_battery=False, energy_rate=10.0),
             "A/C Power 80% not charging", "80%", "not-charging"),
            (dict(percentage=26, state=STATE_DISCHARGING, on_battery=True, energy_rate=10.0),
             "Battery 26% discharging, 1:18 left", "26% 1:18", "discharging"),
            (dict(percentage=25, state=STATE_DISCHARGING, on_battery=True, energy_rate=10.0),
             "Battery 25% discharging, 1:15 left", "25% 1:15", "low"),
            (dict(percentage=11, state=STATE_DISCHARGING, on_battery=True, energy_rate=10.0),
             "Battery 11% discharging, 0:33 left", "11% 0:33", "low"),
            (dict(percentage=10, state=STATE_DISCHARGING, on_battery=True, energy_rate=10.0),
             "Battery 10% discharging, 0:30 left", "10% 0:30", "critical"),
            (dict(percentage=3, state=STATE_DISCHARGING, on_battery=True, energy_rate=10.0),
             "Battery 3% discharging, 0:09 left", "3% 0:09", "critical"),
        ]
        with Session(start_program=False) as s:
            for battery, line, bar_text, css_class in cases:
                with self.subTest(line=line):
                    s.set_battery(**battery)
                    text = s.run(["--status"], unset=NO_DISPLAY)
                    self.assertEqual(text.returncode, 0, text.stderr)
                    self.assertEqual(text.stdout.strip(), line)
                    bar = json.loads(s.run(["--format", "waybar"], unset=NO_DISPLAY).stdout)
                    self.assertEqual(bar, {"text": bar_text, "tooltip": line, "class": css_class,
                                           "percentage": battery["percentage"]})
                    status = json.loads(s.run(["--json"], unset=NO_DISPLAY).stdout)
                    self.assertEqual(status["remaining_s"] is not None, battery["on_battery"],
                                     status)

    def test_without_a_battery_the_bar_hides_the_module(self):
        with Session(start_program=False, battery=Battery(present=False, on_battery=False)) as s:
            text = s.run(["--status"], unset=NO_DISPLAY)
            bar = s.run(["--format", "waybar"], unset=NO_DISPLAY)
            as_json = s.run(["--json"], unset=NO_DISPLAY)
            for result in (text, bar, as_json):
                self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(text.stdout.strip(), "A/C Power, no battery")
        # waybar hides a custom module whose text is empty.
        self.assertEqual(json.loads(bar.stdout), {"text": "", "tooltip": "A/C Power, no battery",
                                                  "class": "no-battery"})
        status = json.loads(as_json.stdout)
        self.assertEqual(status["state"], "no battery")
        self.assertIsNone(status["percent"])
        self.assertIsNone(status["remaining_s"])

    def test_a_missing_or_damaged_data_file_leaves_only_the_profile_unknown(self):
        cases = {"missing": None, "short": b"\xff" * 100, "garbage": os.urandom(5768),
                 "directory": "dir"}
        for name, content in cases.items():
            with self.subTest(data=name), Session(start_program=False) as s:
                if content == "dir":
                    os.mkdir(s.data_path)
                elif content is not None:
                    with open(s.data_path, "wb") as f:
                        f.write(content)
                result = s.run(["--json"], unset=NO_DISPLAY)
                self.assertEqual(result.returncode, 0, result.stderr)
                status = json.loads(result.stdout)
                self.assertIsNone(status["profile_remaining_s"])
                self.assertIsNone(status["profile_extrapolated"])
                self.assertEqual(status["percent"], 57)
                self.assertEqual(status["remaining_s"], PLATFORM_REMAINING_S)
                text = s.run(["--status"], unset=NO_DISPLAY).stdout.strip()
                self.assertEqual(text, "Battery 57% discharging, 2:51 left")
                self.assertEqual(os.path.exists(s.data_path), content is not None)

    def test_watch_prints_each_change_and_ends_on_sigterm(self):
        with Session(start_program=False) as s:
            watch = s.spawn(["--watch"], unset=NO_DISPLAY)
            lines = []

            def next_line(timeout=10):
                ready, _, _ = select.select([watch.stdout], [], [], timeout)
                self.assertTrue(ready, "no new line; so far %r" % lines)
                lines.append(watch.stdout.readline().decode().strip())
                return lines[-1]

            self.assertEqual(next_line(), "Battery 57% discharging, 2:51 left")
            s.set_battery(percentage=50)
            self.assertTrue(next_line().startswith("Battery 50% discharging"), lines)
            # The window saves a recorded profile: the next line carries its figure.
            with open(s.data_path + ".new", "wb") as f:
                f.write(recorded_discharge_file())
            os.rename(s.data_path + ".new", s.data_path)
            self.assertRegex(next_line(), r"^Battery 50% discharging, \d:\d\d left \(learned\)$")
            s.set_battery(percentage=70, state=STATE_CHARGING, on_battery=False, time_to_full=900)
            self.assertEqual(next_line(), "A/C Power 70% charging")
            # Nothing changes: nothing is printed.
            ready, _, _ = select.select([watch.stdout], [], [], 2.5)
            self.assertFalse(ready, "a line without a change")
            watch.send_signal(signal.SIGTERM)
            self.assertEqual(watch.wait(5), 0)
            watch.stdout.close()

    def test_watch_sleeps_while_nothing_changes(self):
        # UPower and the data file's folder tell of every change, so an unchanging battery
        # wakes no thread of the program; a change still reaches the output.
        with Session(start_program=False, data=recorded_discharge_file()) as s:
            watch = s.spawn(["--watch", "--json"], unset=NO_DISPLAY)
            ready, _, _ = select.select([watch.stdout], [], [], 10)
            self.assertTrue(ready, "no first line")
            self.assertEqual(json.loads(watch.stdout.readline())["percent"], 57)
            time.sleep(0.5)  # the start's own work and threads settle
            before = wake_ups(watch.pid)
            time.sleep(3)
            woken = {name: count - before.get(name, 0)
                     for name, count in wake_ups(watch.pid).items() if count > before.get(name, 0)}
            self.assertEqual(woken, {}, "threads that woke while nothing changed")
            s.set_battery(percentage=56)
            ready, _, _ = select.select([watch.stdout], [], [], 10)
            self.assertTrue(ready, "no line after a change")
            self.assertEqual(json.loads(watch.stdout.readline())["percent"], 56)
            watch.send_signal(signal.SIGTERM)
            self.assertEqual(watch.wait(5), 0)
            watch.stdout.close()

    def test_watch_reads_the_tree_without_upower(self):
        with Session(start_program=False) as s:
            s.stop_upower()
            tree = os.path.join(s.workdir, "..", "tree")
            write_tree(tree, capacity=40)
            wrapper = private_mount_wrapper(tree, "/sys/class/power_supply")
            if wrapper is None:
                self.skipTest("no mount namespace can be made here")
            watch = s.spawn(["--watch"], unset=NO_DISPLAY, wrapper=wrapper)
            for capacity in (40, 39):
                with open(os.path.join(tree, "BAT0", "capacity"), "w") as f:
                    f.write("%d\n" % capacity)
                ready, _, _ = select.select([watch.stdout], [], [], 10)
                self.assertTrue(ready, "no line for %d %%" % capacity)
                self.assertTrue(watch.stdout.readline().decode().startswith("Battery %d%% " % capacity))
            watch.send_signal(signal.SIGTERM)
            self.assertEqual(watch.wait(5), 0)
            watch.stdout.close()

    def test_watch_ends_when_its_output_is_closed(self):
        with Session(start_program=False) as s:
            watch = s.spawn(["--watch", "--format", "waybar"], unset=NO_DISPLAY)
            ready, _, _ = select.select([watch.stdout], [], [], 10)
            self.assertTrue(ready)
            self.assertEqual(json.loads(watch.stdout.readline())["percentage"], 57)
            watch.stdout.close()
            self.assertEqual(watch.wait(5), 0)

    def test_export_csv_gives_every_stored_sample(self):
        stored = recorded_discharge_file()
        # One distinctive fraction and one state of each kind on the charge curve.
        values = list(struct.unpack_from("<480d", stored, 0))
        states = list(struct.unpack_from("<480i", stored, 3840))
        values[5], values[6] = 0.1 + 0.2, -12.75
        states[0:5] = [0, 1, 2, 3, 4]
        stored = struct.pack("<480d", *values) + struct.pack("<480i", *states) + stored[5760:]
        with Session(start_program=False, data=stored) as s:
            to_stdout = s.run(["--export-csv", "-"], unset=NO_DISPLAY,
                              env_changes={"LC_ALL": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"})
            self.assertEqual(to_stdout.returncode, 0, to_stdout.stderr)
            to_file = s.run(["--export-csv", "profiles.csv"], unset=NO_DISPLAY)
            self.assertEqual(to_file.returncode, 0, to_file.stderr)
            with open(os.path.join(s.workdir, "profiles.csv")) as f:
                self.assertEqual(f.read(), to_stdout.stdout)
            refused = s.run(["--export-csv", DATA_FILE_NAME], unset=NO_DISPLAY)
            self.assertNotEqual(refused.returncode, 0)
            self.assertEqual(s.read_data_file(), stored)

        rows = to_stdout.stdout.splitlines()
        self.assertEqual(rows[0], "profile,minute,value,charge_percent,state")
        self.assertEqual(len(rows), 1 + 2 * SAMPLES_PER_CURVE)
        for n, row in enumerate(rows[1:]):
            curve, i = divmod(n, SAMPLES_PER_CURVE)
            profile, minute, value, percent, state = row.split(",")
            self.assertEqual(profile, ["charge", "discharge"][curve])
            self.assertEqual(int(minute), i)
            self.assertEqual(float(value), values[n], row)
            self.assertEqual(float(percent), values[n] if curve == 0 else 100.0 - values[n], row)
            self.assertEqual(state, STATE_NAMES[states[n]], row)

    def test_names_keep_their_bytes(self):
        # Neither valid UTF-8 nor anything the locale could show: the names are the user's.
        odd_dir = b"profiles-caf\xe9-\xff"
        odd_csv = b"export-\xfe\xe9.csv"
        stored = recorded_discharge_file()
        with Session(start_program=False) as s:
            directory = os.path.join(os.fsencode(s.workdir), odd_dir)
            os.mkdir(directory)
            with open(os.path.join(directory, b"Voltrace.dat"), "wb") as f:
                f.write(stored)
            args = [b"--data-dir", odd_dir, b"--export-csv", odd_csv]
            process = subprocess.run([s.binary.encode(), *args], cwd=s.workdir, env=s.env,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
            self.assertEqual(process.returncode, 0, process.stderr)
            self.assertEqual(sorted(os.listdir(os.fsencode(s.workdir))), sorted([odd_dir, odd_csv]))
            with open(os.path.join(os.fsencode(s.workdir), odd_csv)) as f:
                rows = f.read().splitlines()
            # JSON holds text only: the name shows U+FFFD where its bytes are no UTF-8.
            as_json = subprocess.run([s.binary.encode(), b"--json", b"--data-dir", odd_dir],
                                     cwd=s.workdir, env=s.env, stdin=subprocess.DEVNULL,
                                     capture_output=True, timeout=20)
            self.assertEqual(as_json.returncode, 0, as_json.stderr)
            status = json.loads(as_json.stdout.decode("utf-8"))
            self.assertEqual(status["data_file"],
                             os.path.join(s.workdir, "profiles-caf\ufffd-\ufffd", DATA_FILE_NAME))
            self.assertIsNotNone(status["profile_remaining_s"], "the odd directory's file was not read")
        # The export is the odd directory's data file: its recorded discharge curve.
        self.assertEqual(rows[1 + SAMPLES_PER_CURVE + 200].split(",")[4], "older")

    def test_export_csv_refuses_the_data_files_name_whether_or_not_it_exists(self):
        with Session(start_program=False) as s:
            os.mkdir(os.path.join(s.workdir, "d"))
            os.symlink(DATA_FILE_NAME, os.path.join(s.workdir, "alias.csv"))
            cases = [
                ([], DATA_FILE_NAME),
                ([], "./" + DATA_FILE_NAME),
                ([], os.path.join(s.workdir, DATA_FILE_NAME)),
                ([], "d/../" + DATA_FILE_NAME),
                ([], "alias.csv"),  # a link to the data file, which is not there yet
                (["--data-dir", "d"], "d/" + DATA_FILE_NAME),
            ]
            for args, target in cases:
                with self.subTest(args=args, target=target):
                    result = s.run(args + ["--export-csv", target], unset=NO_DISPLAY)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                    self.assertIn("is the data file itself", result.stderr)
                    self.assertEqual(sorted(os.listdir(s.workdir)), ["alias.csv", "d"])
                    self.assertEqual(os.listdir(os.path.join(s.workdir, "d")), [])
            # An existing data file under a second name is refused too, and left as it was.
            stored = recorded_discharge_file()
            with open(s.data_path, "wb") as f:
                f.write(stored)
            os.link(s.data_path, os.path.join(s.workdir, "hard.csv"))
            for target in ("hard.csv", "alias.csv", DATA_FILE_NAME):
                with self.subTest(target=target):
                    result = s.run(["--export-csv", target], unset=NO_DISPLAY)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("is the data file itself", result.stderr)
                    self.assertEqual(s.read_data_file(), stored)

    def test_a_write_error_names_its_reason_and_exits_1(self):
        # The output sent to the full device, or closed before the start.
        to_full = ["sh", "-c", 'exec "$@" >/dev/full', "sh"]
        closed = ["sh", "-c", 'exec "$@" >&-', "sh"]
        cases = [
            (["--status"], to_full, "the output: No space left on device"),
            (["--json"], to_full, "the output: No space left on device"),
            (["--export-csv", "-"], to_full, "the output: No space left on device"),
            (["--export-csv", "/dev/full"], (), "/dev/full: No space left on device"),
            (["--help"], to_full, "the output: No space left on device"),
            (["--watch"], to_full, "the output: No space left on device"),
            (["--status"], closed, "the output: Bad file descriptor"),
            (["--export-csv", "-"], closed, "the output: Bad file descriptor"),
            (["--watch"], closed, "the output: Bad file descriptor"),
            (["--version"], closed, "the output: Bad file descriptor"),
        ]
        with Session(start_program=False, data=recorded_discharge_file()) as s:
            for args, wrapper, message in cases:
                with self.subTest(args=args, wrapper=wrapper):
                    result = s.run(args, unset=NO_DISPLAY, wrapper=wrapper, timeout=10)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stderr, "voltrace: cannot write %s\n" % message)
                    self.assertEqual(sorted(os.listdir(s.workdir)), [DATA_FILE_NAME])

    def run_with_tree(self, session, tree, args):
        """Runs the program with the directory tree mounted over the machine's power_supply."""
        wrapper = private_mount_wrapper(tree, "/sys/class/power_supply")
        if wrapper is None:
            unavailable(self, "no mount namespace can be made here")
        return session.run(args, unset=NO_DISPLAY, wrapper=wrapper)

    def test_without_upower_the_kernel_tree_is_read(self):
        with Session(start_program=False) as s:
            s.stop_upower()
            tree = os.path.join(s.workdir, "..", "tree")
            write_tree(tree, capacity=40)
            started = time.monotonic()
            text = self.run_with_tree(s, tree, ["--status"])
            self.assertLess(time.monotonic() - started, 5)
            self.assertEqual(text.returncode, 0, text.stderr)
            self.assertEqual(text.stdout.strip(), "Battery 40% discharging, 2:00 left")

            # No battery at all: an empty tree.
            empty = os.path.join(s.workdir, "..", "empty-tree")
            os.mkdir(empty)
            text = self.run_with_tree(s, empty, ["--status"])
            as_json = self.run_with_tree(s, empty, ["--json"])
            for result in (text, as_json):
                self.assertEqual(result.returncode, 0, result.stderr)
            status = json.loads(as_json.stdout)
            self.assertIsNone(status["percent"])
            self.assertIsNone(status["remaining_s"])
            self.assertIsNone(status["profile_remaining_s"])
            # A machine without a battery runs on mains, as the platform layer reports it.
            self.assertEqual(text.stdout.strip(), "A/C Power, no battery")
            self.assertEqual(status["state"], "no battery")
            bar = json.loads(self.run_with_tree(s, empty, ["--format", "waybar"]).stdout)
            self.assertEqual(bar, {"text": "", "tooltip": "A/C Power, no battery",
                                   "class": "no-battery"})


    def write_history(self, session, text):
        path = os.path.join(session.workdir, HEALTH_FILE_NAME)
        with open(path, "wb") as f:
            f.write(text.encode())
        return path

    def test_health_reads_upowers_batteries_and_the_recorded_trend(self):
        with Session(start_program=False, battery=Battery(percentage=57)) as s:
            s.add_battery_device("BAT0", 45.24, 52.0, 312, serial="SN1", model="5B10W")
            # Full at 180 % of the design: nonsense, so unknown, as is a cycle count of -1.
            spare = s.add_battery_device("BAT1", 90.0, 50.0, -1, model="Spare")
            # A torn last line, as a window killed mid-write leaves it, is not read.
            history = HEALTH_HEADER + "".join(falling_history("SN1")) + "2026-01-0"
            path = self.write_history(s, history)
            health = s.run(["--health"], unset=NO_DISPLAY)
            self.assertEqual(health.returncode, 0, health.stderr)
            self.assertEqual(health.stdout,
                             "BAT0: 87 % of design (45.2 of 52.0 Wh), 312 cycles; "
                             "-6.0 points in the last 180 days\n"
                             "BAT1: capacity against design unknown, cycles unknown; "
                             "trend not known yet\n")
            # Combined, one unknown battery makes the whole unknown.
            status = json.loads(s.run(["--json"], unset=NO_DISPLAY).stdout)
            for key in ("health_percent", "energy_full_wh", "energy_full_design_wh", "cycles"):
                self.assertIsNone(status[key], key)
            # With BAT0 alone: its figures and the trend of its records.
            s.remove_device(spare)
            status = json.loads(s.run(["--json"], unset=NO_DISPLAY).stdout)
            self.assertEqual(status["health_percent"], 87)
            self.assertEqual(status["energy_full_wh"], 45.24)
            self.assertEqual(status["energy_full_design_wh"], 52)
            self.assertEqual(status["cycles"], 312)
            self.assertAlmostEqual(status["health_trend_points_per_year"], -365 / 30, places=1)
            # Readers never write the history, not even to cut its torn line.
            with open(path, "rb") as f:
                self.assertEqual(f.read().decode(), history)
            self.assertEqual(os.listdir(s.workdir), [HEALTH_FILE_NAME])

    def test_health_its_chart_and_its_export_from_the_kernel_tree(self):
        with Session(start_program=False) as s:
            s.stop_upower()
            tree = os.path.join(s.workdir, "..", "tree")
            for name, attributes in (
                    ("BAT0", {"type": "Battery", "status": "Discharging", "present": "1",
                              "capacity": "40", "energy_now": "20000000",
                              "energy_full": "45200000", "energy_full_design": "52000000",
                              "cycle_count": "312", "power_now": "10000000",
                              "serial_number": "SN1"}),
                    ("BAT1", {"type": "Battery", "status": "Discharging", "present": "1",
                              "charge_now": "1000000", "charge_full": "3600000",
                              "charge_full_design": "4000000", "voltage_min_design": "11100000",
                              "voltage_now": "12000000", "current_now": "500000"}),
                    ("AC", {"type": "Mains", "online": "0"})):
                os.makedirs(os.path.join(tree, name))
                for attribute, value in attributes.items():
                    with open(os.path.join(tree, name, attribute), "w") as f:
                        f.write(value + "\n")
            records = falling_history("SN1")
            history = HEALTH_HEADER + "".join(records)
            path = self.write_history(s, history)

            health = self.run_with_tree(s, tree, ["--health"])
            self.assertEqual(health.returncode, 0, health.stderr)
            self.assertEqual(health.stdout,
                             "BAT0: 87 % of design (45.2 of 52.0 Wh), 312 cycles; "
                             "-6.0 points in the last 180 days\n"
                             "BAT1: 90 % of design (40.0 of 44.4 Wh), cycles unknown; "
                             "trend not known yet\n")
            status = json.loads(self.run_with_tree(s, tree, ["--json"]).stdout)
            self.assertAlmostEqual(status["energy_full_wh"], 45.2 + 3.6 * 11.1, places=3)
            self.assertAlmostEqual(status["energy_full_design_wh"], 52.0 + 4.0 * 11.1, places=3)
            self.assertEqual(status["health_percent"], 88.3)
            self.assertIsNone(status["cycles"])
            # BAT1 has no records: the two together have no trend.
            self.assertIsNone(status["health_trend_points_per_year"])

            # The chart, in German, as a browser reads it.
            chart_path = os.path.join(s.workdir, "..", "chart.svg")
            plot = s.run(["--health-plot", chart_path], unset=NO_DISPLAY,
                         env_changes={"LANG": "de_DE.UTF-8"})
            self.assertEqual(plot.returncode, 0, plot.stderr)
            root = ElementTree.parse(chart_path).getroot()
            self.assertEqual(root.tag, SVG + "svg")
            dots = root.findall(SVG + "circle")
            self.assertEqual([d.get("data-date") for d in dots], [r.split(",")[0] for r in records])
            percents = [float(r.split(",")[2]) / 52.0 * 100 for r in records]
            for dot, percent in zip(dots, percents):
                self.assertAlmostEqual(float(dot.get("data-percent")), percent, places=2)
            # Each dot where the axes put its day and percent: on one straight line each.
            xs = [float(d.get("cx")) for d in dots]
            ys = [float(d.get("cy")) for d in dots]
            for i in range(1, len(dots)):
                self.assertAlmostEqual(xs[i] - xs[i - 1], xs[1] - xs[0], delta=0.02)
                self.assertAlmostEqual(ys[i] - ys[i - 1], ys[1] - ys[0], delta=0.02)
            self.assertGreater(ys[-1], ys[0], "lower capacity lower on the page")
            trend = [line for line in root.findall(SVG + "line") if line.get("class") == "trend"]
            self.assertEqual(len(trend), 1)
            self.assertAlmostEqual(float(trend[0].get("data-points-per-year")), -365 / 30, places=2)
            # The fitted line passes through the dots of this straight fall.
            self.assertAlmostEqual(float(trend[0].get("y1")), ys[0], delta=0.05)
            self.assertAlmostEqual(float(trend[0].get("y2")), ys[-1], delta=0.05)
            labels = {}
            for text in root.iter(SVG + "text"):
                labels.setdefault(text.get("class"), []).append(text.text)
            first_day = datetime.date.fromisoformat(records[0].split(",")[0])
            self.assertEqual(labels["date-label"][0], first_day.strftime("%d.%m.%y"))
            self.assertEqual(labels["trend-label"], ["trend: -12,2 points a year"])

            # The history exported, and never over itself.
            exported = s.run(["--export-csv", "-", "--what", "health"], unset=NO_DISPLAY)
            self.assertEqual(exported.returncode, 0, exported.stderr)
            self.assertEqual(exported.stdout, history)
            refused = s.run(["--export-csv", HEALTH_FILE_NAME, "--what", "health"], unset=NO_DISPLAY)
            self.assertEqual(refused.returncode, 1)
            self.assertIn("is the wear history itself", refused.stderr)
            with open(path) as f:
                self.assertEqual(f.read(), history)
            self.assertEqual(sorted(os.listdir(s.workdir)), [HEALTH_FILE_NAME])

            # No history yet: no chart.
            os.unlink(path)
            empty = s.run(["--health-plot", chart_path + ".2"], unset=NO_DISPLAY)
            self.assertEqual(empty.returncode, 1)
            self.assertFalse(os.path.exists(chart_path + ".2"))

if __name__ == "__main__":
    unittest.main()
