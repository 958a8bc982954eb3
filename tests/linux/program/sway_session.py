# SPDX-License-Identifier: MIT
"""Runs the real voltrace program in a Wayland session: headless sway.

sway refuses to run as root, so a SwaySession makes an unprivileged user of its own
(users.UnprivilegedUser) and runs everything as that user:
  * sway on its headless backend, with no input devices, the pixman renderer and no
    Xwayland, in the session's private runtime directory,
  * the "system" and "session" dbus-daemons (both admit that user and root, so the
    test can drive the mocked services), with python3-dbusmock's UPower (and, if asked,
    logind and the notification daemon) on them, as in harness.Session,
  * the program with QT_QPA_PLATFORM=wayland and no DISPLAY.
Closing the session ends every process it started by its own id, then any process the
user still has, removes the temporary directory and the user.

    from sway_session import SwaySession, require_sway

    class WaylandTest(unittest.TestCase):
        def test_something(self):
            require_sway(self)
            with SwaySession(battery=Battery(percentage=57)) as s:
                view = s.wait_for_view()           # the program's window in sway's tree
                s.logout()                         # swaymsg exit
                self.assertEqual(s.wait_exit(), 0)

Everything of harness.Session that does not touch X11 works here too (set_battery,
run, spawn, wait_exit, data_file, log, ...). Helpers: swaymsg, logout, tree, views,
wait_for_view, focused_view, capture (grim's screenshot); sway is the compositor's
process (Popen).
"""

import json
import os
import shutil
import subprocess

from harness import Image, Session, unavailable
from users import UnprivilegedUser, require_users

APP_ID = "io.github.voltrace.Voltrace"


def require_sway(test):
    """Skips the test where headless sway cannot be run (no user can be made for it, or
    no sway); under CI=true that is a failure instead."""
    require_users(test)
    missing = [tool for tool in ("sway", "swaymsg") if shutil.which(tool) is None]
    if missing:
        unavailable(test, "headless sway cannot run here: not installed: " + ", ".join(missing))


class SwaySession(Session):
    """Headless sway, private buses and mocked services, and the program, all run as a
    user made for the session. Takes harness.Session's arguments except the X11 ones
    (tray_host, screen, accessibility)."""

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.user = None
        self.sway = None
        self.sway_socket = None
        self.wayland_display = None

    # ----- life cycle

    def start(self):
        self.user = UnprivilegedUser("sway")
        self.user.start()
        super().start()

    def close(self):
        user, self.user = self.user, None
        try:
            self._end_processes()
        finally:
            try:
                if user is not None:
                    user.close()
            finally:
                self._remove_files()

    # ----- the hooks of harness.Session

    def _own(self, path):
        self.user.chown(path)

    def _popen_options(self):
        return self.user.popen_options()

    def _bus_options(self, socket_dir):
        # A bus admits only its owner unless told otherwise: admit the test (root) too.
        config = os.path.join(socket_dir, "bus.conf")
        with open(config, "w") as f:
            f.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="root"/>
    <allow user="%s"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""" % (os.path.join(socket_dir, "socket"), self.user.name))
        return ["--config-file=" + config]

    def _start_display(self):
        config = os.path.join(self._tmp, "sway.conf")
        with open(config, "w") as f:
            f.write("xwayland disable\n")
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
        }
        self.sway = self._spawn("sway", ["sway", "-c", config], env=env)

        def ready():
            if self.sway.poll() is not None:
                raise RuntimeError("sway ended:\n" + self.log("sway"))
            names = os.listdir(self.runtime)
            displays = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            sockets = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return (displays[0], sockets[0]) if displays and sockets else None
        self.wayland_display, socket = self.wait_until(ready, timeout=20,
                                                       message="sway did not open its sockets")
        self.sway_socket = os.path.join(self.runtime, socket)
        # The IPC socket is there a moment before sway answers on it.
        self.wait_until(lambda: self.swaymsg("-t", "get_version", check=False) is not None,
                        timeout=20, message="sway did not answer")
        return None

    def _make_env(self, runtime):
        env = super()._make_env(runtime)
        env.pop("DISPLAY", None)
        env.update({"WAYLAND_DISPLAY": self.wayland_display, "SWAYSOCK": self.sway_socket,
                    "QT_QPA_PLATFORM": "wayland"})
        env.update(self._extra_env)
        return env

    # ----- sway

    def swaymsg(self, *args, check=True):
        """swaymsg's answer as JSON (or text where it gives none); None where it failed
        and check is false."""
        result = subprocess.run(["swaymsg", "-s", self.sway_socket, "-r", *args],
                                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")},
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=30, **self._popen_options())
        if result.returncode != 0:
            if check:
                raise RuntimeError("swaymsg %s failed: %s" % (" ".join(args),
                                                              result.stderr.decode(errors="replace")))
            return None
        text = result.stdout.decode(errors="replace")
        try:
            return json.loads(text)
        except ValueError:
            return text

    def logout(self, timeout=10):
        """Ends sway the way its users log out (swaymsg exit) and waits for it to end.
        sway leaves before it answers, so swaymsg's own failure is no error."""
        self.swaymsg("exit", check=False)
        try:
            self.sway.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("sway did not end within %d s" % timeout)

    def tree(self):
        return self.swaymsg("-t", "get_tree")

    def views(self, app_id=None):
        """The windows in sway's tree (nodes with a process), optionally of one app_id."""
        found = []

        def walk(node):
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                if app_id is None or node.get("app_id") == app_id:
                    found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.tree())
        return found

    def wait_for_view(self, app_id=APP_ID, timeout=20):
        """The program's window in sway's tree, once it is mapped there."""
        def found():
            if self.program is not None and self.program.poll() is not None:
                raise RuntimeError("the program ended early:\n" + self.log("program"))
            views = [v for v in self.views(app_id)
                     if self.program is None or v.get("pid") == self.program.pid]
            return views[0] if views else None
        return self.wait_until(found, timeout=timeout, message="no window with app_id " + app_id)

    def capture(self, view=None):
        """The output as grim sees it, or a view's part of it (its rect in sway's tree)."""
        result = subprocess.run(["grim", "-t", "ppm", "-"],
                                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                     "XDG_RUNTIME_DIR": self.runtime,
                                     "WAYLAND_DISPLAY": self.wayland_display},
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=30, check=True, **self._popen_options())
        image = Image.from_ppm(result.stdout)
        if view is None:
            return image
        rect = view["rect"]
        return image.crop(rect["x"], rect["y"], rect["width"], rect["height"])

    def focused_view(self):
        views = [v for v in self.views() if v.get("focused")]
        return views[0] if views else None
