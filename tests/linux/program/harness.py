# SPDX-License-Identifier: MIT
"""Runs the real voltrace program the way a user meets it, for whole-program tests.

A Session starts, each on its own and private to the test:
  * Xvfb on a display it picks itself (``-displayfd``), leaving no files in /tmp,
  * a "system" and a "session" dbus-daemon (the program reaches them through
    DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS),
  * python3-dbusmock's upower template on the system bus, with a battery set up
    on the display device (unless upower=False: a machine without UPower), and
    optionally the logind template,
  * optionally trayer, an XEmbed tray host (now or later with start_tray_host),
  * optionally python3-dbusmock's notification daemon on the session bus,
  * optionally (accessibility=True) the AT-SPI bus launcher on the session bus, with
    the program's accessibility bridge on (otherwise NO_AT_BRIDGE keeps it off),
  * the program (VOLTRACE_BINARY, or the binary= argument) in a temporary working
    directory, so its data file is <workdir>/Voltrace.dat.
Closing the session ends every process it started, by its own id, and removes
the temporary directory, also when a test fails.

Typical use in a unittest:

    from harness import Session, MAIN_WINDOW_TITLE

    class WindowTest(unittest.TestCase):
        def test_escape_ends(self):
            with Session(battery=Battery(percentage=57)) as s:
                window = s.wait_for_window(MAIN_WINDOW_TITLE)
                image = s.capture(window)          # check pixels of the window
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)
                data = s.read_data_file()

Helpers: find_windows / wait_for_window / window_geometry (xdotool), capture
(the root window through ImageMagick's import, cropped to a window: a covered
window cannot be captured on its own), key / click / double_click, set_battery
and set_on_battery (change the mocked UPower), logind_inhibitors, send_signal,
wait_exit, read_data_file (parsed into a DataFile, whose measured_now gives what the run
measured; data_file_bytes makes a data file to start with) and wait_until; prepare_for_shutdown
(the mocked logind's announcement) and kill_display (the X server's crash); run (a further
start of the program that is waited for, such as a second instance or a mode without
a window), spawn (one that keeps running, its output on a pipe), stop_upower,
notifications and notification_calls (what the mocked notification daemon was sent),
watch_method_calls and method_calls (the calls made on the buses, answered or not).
private_mount_wrapper gives a command that runs the program in a mount namespace of its
own with one bind mount (a read-only directory, a fake power_supply tree); user_dirs and
without_buses give the environment of another user's session; unavailable skips a test
whose own service cannot be had (and fails it under CI=true); start_service runs a helper
process of the test's own and wait_for_name waits for a service of it on a bus.
accessible_tree (what assistive technology reads from the program, through atspi_tree.py;
accessible_objects walks it), listen_to_accessibility and accessible_events (the changes
it is told of, through atspi_events.py), announce_window_manager and
start_window_manager (openbox, a real one); start_status_notifier_watcher (a tray host's
watcher, mocked, so that the icon becomes a StatusNotifierItem).
"""

import dataclasses
import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

import dbus

MAIN_WINDOW_TITLE = "Tavelin Voltrace Version 1.14"
APP_ID = "io.github.voltrace.Voltrace"  # names the desktop entry and the installed icon
DATA_FILE_NAME = "Voltrace.dat"
DATA_FILE_SIZE = 5768
SAMPLES_PER_CURVE = 240

UPOWER_NAME = "org.freedesktop.UPower"
UPOWER_PATH = "/org/freedesktop/UPower"
UPOWER_DISPLAY_DEVICE = "/org/freedesktop/UPower/devices/DisplayDevice"
UPOWER_DEVICE_IFACE = "org.freedesktop.UPower.Device"
LOGIND_NAME = "org.freedesktop.login1"
LOGIND_PATH = "/org/freedesktop/login1"
MOCK_IFACE = "org.freedesktop.DBus.Mock"
NOTIFICATIONS_NAME = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
STATUS_NOTIFIER_WATCHER = "org.kde.StatusNotifierWatcher"
STATUS_NOTIFIER_WATCHER_PATH = "/StatusNotifierWatcher"

# What the data file says of each sample: projected from the defaults, measured in an
# earlier run, measured in the run that saved it.
SAMPLE_PROJECTED = 1
SAMPLE_OLDER = 3
SAMPLE_CURRENT = 4

# UPower device states
STATE_CHARGING = 1
STATE_DISCHARGING = 2
STATE_FULLY_CHARGED = 4

NO_BUS = "unix:path=/nonexistent/bus"  # an address where no bus is

PYTHON_WITH_DBUSMOCK = "/usr/bin/python3"  # also the one with Debian's pyatspi
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
AT_SPI_BUS_NAME = "org.a11y.Bus"
ATSPI_TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_tree.py")
ATSPI_EVENTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_events.py")


@dataclasses.dataclass
class Battery:
    """The combined battery that the mocked UPower reports on its display device."""
    percentage: float = 57.0
    state: int = STATE_DISCHARGING
    on_battery: bool = True
    energy_full: float = 50.0
    energy_rate: float = 10.0
    time_to_empty: int = 3 * 3600 + 25 * 60
    time_to_full: int = 0
    present: bool = True


@dataclasses.dataclass
class Notification:
    """One Notify call to the notification service."""
    app_name: str
    icon: str
    summary: str
    body: str
    hints: dict


@dataclasses.dataclass
class MethodCall:
    """One method call seen on a bus."""
    bus: str           # "system" or "session"
    time: float        # seconds since 1970, as the monitor saw it
    destination: str
    interface: str


class Image:
    """An RGB image captured from the screen."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb

    @classmethod
    def from_ppm(cls, data):
        # P6 header: magic, width, height, maxval, each followed by whitespace.
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit PPM image")
        width, height = int(fields[1]), int(fields[2])
        pos += 1
        return cls(width, height, data[pos:pos + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        rows = [self.rgb[(row * self.width + x0) * 3:(row * self.width + x1) * 3]
                for row in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def points_of(self, colour):
        """Every (x, y) whose pixel has exactly this colour."""
        target = bytes(colour)
        found = []
        for y in range(self.height):
            row = self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
            start = 0
            while True:
                i = row.find(target, start)
                if i < 0:
                    break
                if i % 3 == 0:
                    found.append((i // 3, y))
                start = i + 1
        return found

    def bounds_of(self, colour):
        """The bounding box (x, y, width, height) of a colour, or None."""
        points = self.points_of(colour)
        if not points:
            return None
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.rgb)


def data_file_bytes(charge, discharge, states, write_pos):
    """A data file: the charge then the discharge curve's 240 values, the states of both
    (the charge curve's first) and their two write positions."""
    return (struct.pack("<480d", *charge, *discharge) + struct.pack("<480i", *states)
            + struct.pack("<2i", *write_pos))


@dataclasses.dataclass
class DataFile:
    """The profiles as the data file holds them."""
    values: list      # [charge, discharge], 240 doubles each
    states: list      # [charge, discharge], 240 ints each
    write_pos: list   # [charge, discharge]
    size: int

    @classmethod
    def parse(cls, data):
        if len(data) < DATA_FILE_SIZE:
            raise ValueError("data file of %d bytes" % len(data))
        doubles = struct.unpack_from("<480d", data, 0)
        states = struct.unpack_from("<480i", data, 3840)
        write_pos = struct.unpack_from("<2i", data, 5760)
        return cls([list(doubles[:240]), list(doubles[240:])],
                   [list(states[:240]), list(states[240:])],
                   list(write_pos), len(data))

    def measured_now(self, curve):
        """The values of one curve (0 charge, 1 discharge) that the run that saved the file
        measured, in the file's order."""
        return [self.values[curve][i] for i in range(SAMPLES_PER_CURVE)
                if self.states[curve][i] == SAMPLE_CURRENT]


def private_mount_wrapper(source, target, read_only=False):
    """A command that execs the program after bind-mounting source over target in a
    mount namespace of its own, or None where this process may not make one."""
    probe = subprocess.run(["unshare", "-m", "sh", "-c", "mount --bind / /mnt"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        return None
    options = "-o ro " if read_only else ""
    return ["unshare", "-m", "sh", "-c",
            'mount --bind %s"$0" "$1" && shift && exec "$@"' % options, source, target]


def user_dirs(home):
    """The XDG base directories of a user whose home is home."""
    return {
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
    }


def without_buses():
    """The bus addresses of a user who has no buses of their own: none answers there."""
    return {"DBUS_SESSION_BUS_ADDRESS": NO_BUS, "DBUS_SYSTEM_BUS_ADDRESS": NO_BUS}


def unavailable(test, reason):
    """Skips a test whose own service cannot be had here; under CI (CI=true), where every
    service must be there, fails it instead."""
    if os.environ.get("CI") == "true":
        test.fail(reason)
    test.skipTest(reason)


def accessible_objects(entry):
    """An object read by Session.accessible_tree and every object under it."""
    yield entry
    for child in entry["children"]:
        yield from accessible_objects(child)


def default_charge_value(i):
    return min(max(0.5 * i, 0.0), 200.0)


def default_discharge_value(i):
    return min(max(0.8 * i, 0.0), 100.0)


def start_status_notifier_watcher(session):
    """A tray host's watcher on the session bus, as a Wayland bar or a desktop panel runs
    one: the program's icon then becomes a StatusNotifierItem, registered with the watcher
    (see the mock's GetMethodCalls), and Hide hides the window into the tray rather than
    minimising it. Returns the watcher's process."""
    process = session.start_service("watcher", [
        PYTHON_WITH_DBUSMOCK, "-m", "dbusmock", STATUS_NOTIFIER_WATCHER, STATUS_NOTIFIER_WATCHER_PATH,
        STATUS_NOTIFIER_WATCHER])
    bus = dbus.bus.BusConnection(session.session_bus_address)
    try:
        session.wait_until(lambda: process.poll() is not None or bus.name_has_owner(STATUS_NOTIFIER_WATCHER),
                           timeout=20, message="the watcher did not appear")
        mock = dbus.Interface(bus.get_object(STATUS_NOTIFIER_WATCHER, STATUS_NOTIFIER_WATCHER_PATH),
                              MOCK_IFACE)
        mock.AddProperty(STATUS_NOTIFIER_WATCHER, "IsStatusNotifierHostRegistered", dbus.Boolean(True))
        mock.AddMethod(STATUS_NOTIFIER_WATCHER, "RegisterStatusNotifierItem", "s", "", "")
    finally:
        bus.close()
    return process


class Started:
    """A context manager for what has start() and close(): closed also where start fails."""

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class Session(Started):
    """Xvfb, private buses, mocked UPower, optional tray host, and the program."""

    def __init__(self, binary=None, battery=None, tray_host=False, logind=False,
                 data=None, start_program=True, screen="1024x768x24", extra_env=None,
                 notifications=False, args=(), accessibility=False,
                 upower=True):
        self.binary = binary or os.environ.get("VOLTRACE_BINARY")
        if not self.binary:
            raise RuntimeError("VOLTRACE_BINARY is not set")
        if os.sep in self.binary:
            self.binary = os.path.abspath(self.binary)  # the program runs in its own directory
        self.battery = battery if battery is not None else Battery()
        self._want_tray = tray_host
        self._want_logind = logind
        self._want_upower = upower
        self._initial_data = data
        self._start_program = start_program
        self._screen = screen
        self._extra_env = extra_env or {}
        self._want_notifications = notifications
        self._args = tuple(args)
        self._want_accessibility = accessibility
        self._processes = []   # (name, Popen), in start order
        self._tmp = None
        self.program = None
        self.tray_host = None
        self._system_bus = None

    # ----- life cycle

    def start(self):
        self._tmp = tempfile.mkdtemp(prefix="voltrace-test-")
        self._own(self._tmp)
        self.workdir = os.path.join(self._tmp, "work")
        self.home = os.path.join(self._tmp, "home")
        self.runtime = os.path.join(self._tmp, "runtime")
        for path in (self.workdir, self.home, self.runtime):
            os.makedirs(path, mode=0o700)
            self._own(path)
        self.data_path = os.path.join(self.workdir, DATA_FILE_NAME)
        if self._initial_data is not None:
            with open(self.data_path, "wb") as f:
                f.write(self._initial_data)
            self._own(self.data_path)

        self.display = self._start_display()
        self.system_bus_address = self._start_bus("system")
        self.session_bus_address = self._start_bus("session")
        self.env = self._make_env(self.runtime)
        if self._want_accessibility:
            self._start_accessibility_bus()
        if self._want_upower:
            self._start_upower()
        if self._want_logind:
            self._start_logind()
        if self._want_notifications:
            self._start_notification_daemon()
        if self._want_tray:
            self.start_tray_host()
        if self._start_program:
            self.start_program(self._args)

    def close(self):
        self._end_processes()
        self._remove_files()

    def _end_processes(self):
        for name, process in reversed(self._processes):
            self._end(process)
        self._processes = []
        self.program = None
        self.tray_host = None
        if self._system_bus is not None:
            try:
                self._system_bus.close()
            except Exception:
                pass
            self._system_bus = None

    def _remove_files(self):
        if self._tmp:
            shutil.rmtree(self._tmp, ignore_errors=True)
            self._tmp = None

    # Hooks for a session whose processes run as another user.
    def _own(self, path):
        """Gives a file or directory the session made to the user its processes run as."""

    def _popen_options(self):
        """What every process of the session is started with besides its command."""
        return {}

    @staticmethod
    def _end(process, timeout=5):
        if process.poll() is not None:
            return
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

    def _spawn(self, name, args, env=None, **kwargs):
        log = open(os.path.join(self._tmp, name + ".log"), "wb")
        process = subprocess.Popen(args, env=env if env is not None else self.env,
                                   stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, **self._popen_options(), **kwargs)
        log.close()
        self._processes.append((name, process))
        return process

    def log(self, name):
        """The output of a started process ("program", "upower", "tray", ...)."""
        try:
            with open(os.path.join(self._tmp, name + ".log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def _start_display(self):
        return self._start_xvfb()

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            width_height_depth = self._screen
            process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", width_height_depth,
                 "-nolisten", "tcp", "-nolisten", "unix", "-nolock", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._processes.append(("xvfb", process))
            os.close(write_end)
            write_end = -1
            number = b""
            deadline = time.monotonic() + 20
            while not number.endswith(b"\n"):
                if time.monotonic() > deadline or process.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError("Xvfb did not report its display")
                number += chunk
            return ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def _start_bus(self, name):
        socket_dir = os.path.join(self._tmp, name + "-bus")
        os.makedirs(socket_dir)
        self._own(socket_dir)
        process = subprocess.Popen(
            ["dbus-daemon", *self._bus_options(socket_dir), "--nofork", "--nopidfile",
             "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            **self._popen_options())
        self._processes.append((name + "-bus", process))
        address = process.stdout.readline().decode().strip()
        process.stdout.close()
        if not address:
            raise RuntimeError("dbus-daemon (%s) did not start" % name)
        return address

    def _bus_options(self, socket_dir):
        """How dbus-daemon is configured: a session bus listening in socket_dir."""
        return ["--session", "--address=unix:path=" + os.path.join(socket_dir, "socket")]

    def _make_env(self, runtime):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "DISPLAY": self.display,
            "DBUS_SYSTEM_BUS_ADDRESS": self.system_bus_address,
            "DBUS_SESSION_BUS_ADDRESS": self.session_bus_address,
            "XDG_RUNTIME_DIR": runtime,
            **user_dirs(self.home),
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
        }
        if self._want_accessibility:
            # Qt's bridge starts without waiting for a screen reader to announce itself.
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        else:
            env["NO_AT_BRIDGE"] = "1"
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        env.update(self._extra_env)
        return env

    def system_bus(self):
        if self._system_bus is None:
            self._system_bus = dbus.bus.BusConnection(self.system_bus_address)
        return self._system_bus

    def wait_for_name(self, name, process, log_name, bus="system"):
        """Returns once process (a service started with its log under log_name) owns name
        on the session's "system" or "session" bus; fails where it ends first."""
        if bus == "system":
            connection = self.system_bus()
        else:
            connection = dbus.bus.BusConnection(self.session_bus_address)
        try:
            self.wait_until(lambda: process.poll() is not None or connection.name_has_owner(name),
                            timeout=20, message="%s did not appear on the %s bus" % (name, bus))
        finally:
            if bus != "system":
                connection.close()
        if process.poll() is not None:
            raise RuntimeError("%s ended: %s" % (log_name, self.log(log_name)))

    def _start_accessibility_bus(self):
        """The AT-SPI bus launcher on the private session bus: it owns org.a11y.Bus, runs
        the accessibility bus (its socket in the private runtime directory) and, from
        there, the registry daemon; ending the launcher ends both."""
        process = self._spawn("atspi", [AT_SPI_BUS_LAUNCHER, "--launch-immediately"])
        self.wait_for_name(AT_SPI_BUS_NAME, process, "atspi", bus="session")

    def stop_upower(self):
        """Ends the mocked UPower: the bus then has no power service."""
        for name, process in self._processes:
            if name == "upower":
                self._end(process)
        self._processes = [(n, p) for n, p in self._processes if n != "upower"]
        bus = self.system_bus()
        self.wait_until(lambda: not bus.name_has_owner(UPOWER_NAME), timeout=10,
                        message="UPower stayed on the bus")

    def _start_upower(self):
        process = self._spawn("upower", [PYTHON_WITH_DBUSMOCK, "-m", "dbusmock", "--system",
                                         "--template", "upower"])
        self.wait_for_name(UPOWER_NAME, process, "upower")
        self.set_battery(**dataclasses.asdict(self.battery))

    def _start_notification_daemon(self):
        process = self._spawn("notifications", [PYTHON_WITH_DBUSMOCK, "-m", "dbusmock",
                                                "--template", "notification_daemon"])
        self.wait_for_name(NOTIFICATIONS_NAME, process, "notifications", bus="session")

    def notifications(self):
        """The (summary, body) of every Notify call the mocked daemon received."""
        return [(n.summary, n.body) for n in self.notification_calls()]

    def notification_calls(self):
        """Every Notify call the mocked daemon received, as Notification records."""
        bus = dbus.bus.BusConnection(self.session_bus_address)
        try:
            mock = dbus.Interface(bus.get_object(NOTIFICATIONS_NAME, NOTIFICATIONS_PATH), MOCK_IFACE)
            return [Notification(str(args[0]), str(args[2]), str(args[3]), str(args[4]),
                                 {str(key): value for key, value in args[6].items()})
                    for _, args in mock.GetMethodCalls("Notify")]
        finally:
            bus.close()

    def watch_method_calls(self, member):
        """Starts recording, on both buses, every method call named member, whatever its
        destination and whether or not any service answers it (dbus-monitor); returns once
        the recording runs. Read them with method_calls."""
        for bus_name, address in (("system", self.system_bus_address),
                                  ("session", self.session_bus_address)):
            log_name = "calls-%s-%s" % (member, bus_name)
            monitor = self._spawn(log_name, ["dbus-monitor", "--address", address, "--profile",
                                             "type='method_call',member='%s'" % member])
            # A monitor gives up its bus name once the bus treats it as one.
            self.wait_until(lambda: monitor.poll() is not None or "\tNameLost" in self.log(log_name),
                            timeout=10, message="dbus-monitor did not start")
            if monitor.poll() is not None:
                raise RuntimeError("dbus-monitor ended: " + self.log(log_name))

    def method_calls(self, member):
        """The calls recorded since watch_method_calls(member): MethodCall records in the
        order they were made on each bus."""
        calls = []
        for bus_name in ("system", "session"):
            for line in self.log("calls-%s-%s" % (member, bus_name)).splitlines():
                fields = line.split("\t")
                if len(fields) >= 8 and fields[0] == "mc" and fields[7] == member:
                    calls.append(MethodCall(bus_name, float(fields[1]), fields[4], fields[6]))
        return calls

    def _start_logind(self):
        process = self._spawn("logind", [PYTHON_WITH_DBUSMOCK, "-m", "dbusmock", "--system",
                                         "--template", "logind"])
        self.wait_for_name(LOGIND_NAME, process, "logind")

    def start_tray_host(self):
        """Starts trayer; returns once its tray window is there."""
        self.tray_host = self._spawn("tray", ["trayer", "--edge", "top", "--align", "right",
                                              "--widthtype", "request", "--height", "24",
                                              "--SetDockType", "true"])
        # trayer's panel window exists once it owns the tray selection.
        self.wait_until(lambda: self.find_windows(classname="^panel$", only_visible=False),
                        timeout=20,
                        message="the tray host did not appear")
        return self.tray_host

    def stop_tray_host(self):
        if self.tray_host is not None:
            self._end(self.tray_host)
            self._processes = [(n, p) for n, p in self._processes if p is not self.tray_host]
            self.tray_host = None

    def start_window_manager(self):
        """Starts openbox, a real window manager that places, decorates, iconifies and
        restores windows; returns once it has announced itself on the root window."""
        process = self._spawn("window-manager", ["openbox", "--sm-disable"])

        def announced():
            if process.poll() is not None:
                raise RuntimeError("openbox ended: " + self.log("window-manager"))
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout
            return b"window id #" in out
        self.wait_until(announced, timeout=20, message="openbox did not announce itself")
        return process

    def announce_window_manager(self):
        """Makes the display look managed, as an EWMH window manager announces itself: a
        window of the session names itself in _NET_SUPPORTING_WM_CHECK, and so does the
        root window. Nothing places or decorates windows; a program that asks whether a
        window manager runs is told yes. Returns the announcing window."""
        holder = self._spawn("wm-check", ["xmessage", "-geometry", "1x1+0+0", "wm"])
        window = self.wait_until(lambda: self.find_windows(pid=holder.pid) or
                                 self.find_windows(name="^xmessage$"), timeout=10,
                                 message="the announcing window did not appear")[0]
        for target in (["-id", str(window)], ["-root"]):
            subprocess.run(["xprop", *target, "-f", "_NET_SUPPORTING_WM_CHECK", "32x",
                            "-set", "_NET_SUPPORTING_WM_CHECK", hex(window)],
                           env=self.env, check=True, timeout=30)
        return window

    def start_service(self, name, args):
        """Starts a helper process of the test's own, its output in the log under name;
        it is ended with the session, after every process started later."""
        return self._spawn(name, args)

    def start_program(self, args=(), wrapper=()):
        """Starts the program; wrapper is a command that execs it (keeping its process id)."""
        self.program = self._spawn("program", [*wrapper, self.binary, *args], cwd=self.workdir)
        return self.program

    def _program_env(self, env_changes=None, unset=()):
        env = dict(self.env)
        env.update(env_changes or {})
        for name in unset:
            env.pop(name, None)
        return env

    def spawn(self, args=(), env_changes=None, unset=(), wrapper=()):
        """Starts a further run of the program with its stdout on a pipe (stderr in the
        log "spawned"); it is ended with the session."""
        log = open(os.path.join(self._tmp, "spawned.log"), "ab")
        process = subprocess.Popen([*wrapper, self.binary, *args], cwd=self.workdir,
                                   env=self._program_env(env_changes, unset),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log,
                                   **self._popen_options())
        log.close()
        self._processes.append(("spawned", process))
        return process

    def run(self, args=(), env_changes=None, unset=(), wrapper=(), timeout=20):
        """Runs the program to its end (a second instance, a mode without a window) in the
        working directory; returns the CompletedProcess with stdout and stderr as text.
        env_changes adds or replaces variables, unset removes them; wrapper is a command
        that execs the program."""
        process = subprocess.Popen([*wrapper, self.binary, *args], cwd=self.workdir,
                                   env=self._program_env(env_changes, unset),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, **self._popen_options())
        self._processes.append(("run", process))
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            out, err = process.communicate()
            raise AssertionError("%s did not end within %d s" % (" ".join(args), timeout))
        finally:
            self._processes = [(n, p) for n, p in self._processes if p is not process]
        return subprocess.CompletedProcess(process.args, process.returncode,
                                           out.decode(errors="replace"), err.decode(errors="replace"))

    # ----- the mocked services

    def set_battery(self, **changes):
        """Changes the display device and OnBattery: any field of Battery."""
        self.battery = dataclasses.replace(self.battery, **changes)
        b = self.battery
        bus = self.system_bus()
        upower = bus.get_object(UPOWER_NAME, UPOWER_PATH)
        dbus.Interface(upower, dbus.PROPERTIES_IFACE).Set(
            UPOWER_NAME, "OnBattery", dbus.Boolean(b.on_battery))
        mock = dbus.Interface(upower, MOCK_IFACE)
        mock.SetDeviceProperties(dbus.ObjectPath(UPOWER_DISPLAY_DEVICE), {
            "Type": dbus.UInt32(2, variant_level=1),
            "State": dbus.UInt32(b.state, variant_level=1),
            "Percentage": dbus.Double(b.percentage, variant_level=1),
            "Energy": dbus.Double(b.energy_full * b.percentage / 100.0, variant_level=1),
            "EnergyFull": dbus.Double(b.energy_full, variant_level=1),
            "EnergyRate": dbus.Double(b.energy_rate, variant_level=1),
            "TimeToEmpty": dbus.Int64(b.time_to_empty, variant_level=1),
            "TimeToFull": dbus.Int64(b.time_to_full, variant_level=1),
            "IsPresent": dbus.Boolean(b.present, variant_level=1),
        })

    def add_battery_device(self, name, energy_full, energy_full_design, cycles=-1,
                           serial="", model=""):
        """Adds a battery device beside the display device, with the capacities a real
        UPower gives its batteries (the template's own batteries have no design figure);
        name is its NativePath ("BAT0")."""
        upower = self.system_bus().get_object(UPOWER_NAME, UPOWER_PATH)
        path = "/org/freedesktop/UPower/devices/battery_" + name
        dbus.Interface(upower, MOCK_IFACE).AddObject(path, "org.freedesktop.UPower.Device", {
            "Type": dbus.UInt32(2), "PowerSupply": dbus.Boolean(True),
            "IsPresent": dbus.Boolean(True), "State": dbus.UInt32(self.battery.state),
            "Percentage": dbus.Double(self.battery.percentage),
            "NativePath": dbus.String(name), "Serial": dbus.String(serial),
            "Model": dbus.String(model),
            "EnergyFull": dbus.Double(energy_full),
            "EnergyFullDesign": dbus.Double(energy_full_design),
            "ChargeCycles": dbus.Int32(cycles),
        }, dbus.Array([], signature="(ssss)"))
        return path

    def remove_device(self, path):
        upower = self.system_bus().get_object(UPOWER_NAME, UPOWER_PATH)
        dbus.Interface(upower, MOCK_IFACE).RemoveDevice(dbus.ObjectPath(path))

    def logind_inhibitors(self):
        """The inhibitors the mocked logind holds: (what, who, why, mode, uid, pid)."""
        login = self.system_bus().get_object(LOGIND_NAME, LOGIND_PATH)
        manager = dbus.Interface(login, "org.freedesktop.login1.Manager")
        return [tuple(str(field) if i < 4 else int(field) for i, field in enumerate(entry))
                for entry in manager.ListInhibitors()]

    def prepare_for_shutdown(self, starting=True):
        """The mocked logind announces the machine's shutdown (or, with False, its end)."""
        login = self.system_bus().get_object(LOGIND_NAME, LOGIND_PATH)
        dbus.Interface(login, MOCK_IFACE).EmitSignal(
            "org.freedesktop.login1.Manager", "PrepareForShutdown", "b", [dbus.Boolean(starting)])

    # ----- X11 helpers

    def kill_display(self):
        """Ends the X server at once, as its crash does."""
        for name, process in self._processes:
            if name == "xvfb":
                process.kill()
                process.wait()

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        if check and result.returncode != 0:
            raise RuntimeError("xdotool %s failed" % " ".join(map(str, args)))
        return result.stdout.decode()

    def find_windows(self, name=None, classname=None, pid=None, only_visible=True):
        """Window ids matching a title regex, a class name or a process id."""
        args = ["search"]
        if only_visible:
            args.append("--onlyvisible")
        if pid is not None:
            args += ["--pid", pid]
        if classname is not None:
            args += ["--classname", classname]
        elif name is not None:
            args += ["--name", name]
        elif pid is None:
            args += ["--name", "."]
        out = self.xdotool(*args, check=False)
        windows = [int(line) for line in out.split()]
        if name is not None and classname is not None:
            windows = [w for w in windows if self.window_name(w) == name]
        return windows

    def wait_for_window(self, title=MAIN_WINDOW_TITLE, timeout=20):
        """The id of the program's visible window with this exact title."""
        pattern = "^" + title.replace("(", r"\(").replace(")", r"\)").replace(".", r"\.") + "$"

        def found():
            if self.program is not None and self.program.poll() is not None:
                raise RuntimeError("the program ended early:\n" + self.log("program"))
            return self.find_windows(name=pattern)
        windows = self.wait_until(found, timeout=timeout,
                                  message="no window titled %r" % title)
        return windows[0]

    def window_name(self, window):
        return self.xdotool("getwindowname", window, check=False).strip()

    def window_geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))

    def window_is_viewable(self, window):
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        return b"Map State: IsViewable" in result.stdout

    def xprop(self, window, *properties):
        """xprop's listing of a window's properties (all of them, or those named)."""
        result = subprocess.run(["xprop", "-id", str(window), *properties], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        return result.stdout.decode(errors="replace")

    def active_window(self):
        out = self.xdotool("getactivewindow", check=False).strip()
        return int(out) if out else None

    def focused_window(self):
        out = self.xdotool("getwindowfocus", check=False).strip()
        return int(out) if out else None

    def capture(self, window=None):
        """The screen, or a window's part of it (captured through the root window)."""
        result = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=60, check=True)
        image = Image.from_ppm(result.stdout)
        if window is None:
            return image
        x, y, width, height = self.window_geometry(window)
        return image.crop(x, y, width, height)

    def key(self, *keys, window=None):
        """Types keys (xdotool names such as Escape, Return, alt+w) into a window."""
        if window is not None:
            self.xdotool("windowfocus", "--sync", window, check=False)
        self.xdotool("key", "--clearmodifiers", *keys)

    def click(self, window, x, y, button=1, repeat=1, delay_ms=80):
        self.xdotool("mousemove", "--window", window, x, y,
                     "click", "--repeat", repeat, "--delay", delay_ms, button)

    def double_click(self, window, x, y):
        self.click(window, x, y, repeat=2)

    # ----- the program

    def send_signal(self, signum=signal.SIGTERM):
        self.program.send_signal(signum)

    def wait_exit(self, timeout=20):
        """The program's exit code once it has ended; fails if it does not end."""
        try:
            return self.program.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end within %d s" % timeout)

    def read_data_file(self):
        with open(self.data_path, "rb") as f:
            return f.read()

    def data_file(self):
        return DataFile.parse(self.read_data_file())

    # ----- assistive technology

    def accessible_tree(self):
        """The program's accessible objects as a screen reader reads them over AT-SPI:
        nested dicts of role, name, description, states, value (where there is one) and
        children; None while the program is not on the accessibility bus."""
        result = subprocess.run([PYTHON_WITH_DBUSMOCK, ATSPI_TREE, str(self.program.pid)],
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=60)
        if result.returncode != 0:
            raise RuntimeError("reading the accessible objects failed: " +
                               result.stderr.decode(errors="replace"))
        return json.loads(result.stdout)

    def listen_to_accessibility(self, seconds=60):
        """Starts listening, as a screen reader does, to the changes the program announces
        over AT-SPI; returns once the listener is ready. Read them with accessible_events."""
        listener = self._spawn("atspi-events", [PYTHON_WITH_DBUSMOCK, ATSPI_EVENTS,
                                                str(self.program.pid), str(seconds)])
        self.wait_until(lambda: listener.poll() is not None or "ready" in self.log("atspi-events"),
                        timeout=20, message="the AT-SPI listener did not start")
        if listener.poll() is not None:
            raise RuntimeError("the AT-SPI listener ended: " + self.log("atspi-events"))
        return listener

    def accessible_events(self):
        """The changes heard so far: dicts of type, role, name, description (and value)."""
        return [json.loads(line) for line in self.log("atspi-events").splitlines()
                if line.startswith("{")]

    # ----- waiting

    @staticmethod
    def wait_until(condition, timeout=10, interval=0.1, message="condition not met"):
        """Polls condition until it returns something true, and returns that."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(message)
            time.sleep(interval)
