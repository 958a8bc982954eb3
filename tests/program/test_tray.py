"""The notification-area icon, the About and Notes dialogs, Keep Awake, Clear and the
exit signals, as a user meets them: the real program under Xvfb with a real XEmbed tray
host (trayer), xdotool for the mouse and keys, and UPower and logind mocked."""

import signal
import struct
import subprocess
import time
import unittest

from harness import (Battery, DATA_FILE_SIZE, DataFile, SAMPLES_PER_CURVE, Session,
                     default_charge_value)

SAMPLE_PROJECTED = 1
SAMPLE_OLDER = 3
SAMPLE_CURRENT = 4

GAUGE_BLUE = (0, 0, 255)   # the gauge with no level flag
WHITE = (255, 255, 255)

ABOUT_TITLE = "Tavelin Voltrace"
NOTES_TITLE = "Notes"
# Each dialog's size and its "Dismiss" button, in dialog units of its template.
DIALOGS = {
    "about": {"title": ABOUT_TITLE, "keys": ("alt+h", "a"), "size": (191, 62), "dismiss": (70, 41, 50, 14)},
    "notes": {"title": NOTES_TITLE, "keys": ("alt+h", "n"), "size": (191, 151), "dismiss": (134, 118, 50, 14)},
}


def stacking_order(session):
    """The root window's children, topmost first."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=session.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout.decode()
    return [int(line.split()[0], 16) for line in out.splitlines()
            if line.strip().startswith("0x")]


def parent_window(session, window):
    out = subprocess.run(["xwininfo", "-tree", "-id", str(window)], env=session.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout.decode()
    for line in out.splitlines():
        if "Parent window id:" in line:
            return line.split("Parent window id:")[1].strip()
    return ""


def tray_icon(session, main_window):
    """The program's docked icon: its small window inside a tray host, or None. (An icon
    left behind by a tray host that ended is put back on the root window and does not count.)"""
    for window in session.find_windows(classname="^voltrace$"):
        if window == main_window:
            continue
        width, height = session.window_geometry(window)[2:]
        parent = parent_window(session, window)
        if width <= 32 and height <= 32 and parent and "(the root window)" not in parent:
            return window
    return None


def wait_for_tray_icon(session, main_window, timeout=15):
    return session.wait_until(lambda: tray_icon(session, main_window), timeout=timeout,
                              interval=0.3, message="the tray icon did not appear")


def choose_menu_item(session, window, menu_key, item_key):
    """Opens a menu of the menu bar with its mnemonic and picks an item once it is open."""
    before = set(session.find_windows(classname="^voltrace$"))
    session.key(menu_key, window=window)
    session.wait_until(lambda: set(session.find_windows(classname="^voltrace$")) - before,
                       timeout=10, message="the menu did not open")
    session.key(item_key)


def asks_to_be_minimised(session, window):
    """Whether the window has asked to be iconified (with no window manager running, the
    request stays in its WM_HINTS and the window stays on the screen)."""
    out = subprocess.run(["xprop", "-id", str(window), "WM_HINTS"], env=session.env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30).stdout.decode()
    return "Iconic State" in out


def gauge_height(session, window):
    bar = session.capture(window).bounds_of(GAUGE_BLUE)
    return bar[3] if bar else 0


def stored_profiles(charge_values, charge_states):
    """A data file whose charge curve is given and whose discharge curve is empty-ish."""
    discharge = [0.0] * SAMPLES_PER_CURVE
    states = list(charge_states) + [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE
    return (struct.pack("<480d", *charge_values, *discharge) + struct.pack("<480i", *states)
            + struct.pack("<2i", 120, 0))


class TrayProgramTest(unittest.TestCase):

    def hide(self, session, window):
        """Window > Hide from the menu bar."""
        choose_menu_item(session, window, "alt+w", "h")

    def assert_restored_to_front(self, session, window):
        session.wait_until(lambda: session.window_is_viewable(window), timeout=10,
                           message="the window did not come back")
        session.wait_until(lambda: session.focused_window() == window, timeout=10,
                           message="the window did not take the focus")
        order = stacking_order(session)
        self.assertIn(window, order)
        return order

    def test_hide_into_the_tray_and_double_click_brings_it_back_raised_and_active(self):
        with Session(battery=Battery(percentage=57), tray_host=True) as s:
            window = s.wait_for_window()
            icon = wait_for_tray_icon(s, window)

            self.hide(s, window)
            s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                         message="Hide did not take the window off the screen")
            self.assertEqual(tray_icon(s, window), icon, "the icon stays while the window is hidden")

            # A single click does not restore; the double-click does.
            s.click(icon, 11, 11)
            time.sleep(1.0)
            self.assertFalse(s.window_is_viewable(window), "a single click restored the window")
            s.double_click(icon, 11, 11)
            self.assert_restored_to_front(s, window)

            # Covered by another window, a double-click raises it above that window again.
            x, y, width, height = s.window_geometry(window)
            cover = s._spawn("cover", ["xmessage", "-geometry", "%dx%d+%d+%d" % (width, height, x, y),
                                       "covering window"])
            cover_window = s.wait_until(lambda: s.find_windows(pid=cover.pid) or
                                        s.find_windows(name="^xmessage$"), timeout=10,
                                        message="the covering window did not appear")[0]
            s.wait_until(lambda: stacking_order(s).index(cover_window) < stacking_order(s).index(window),
                         timeout=10, message="the covering window is not above")
            s.xdotool("windowfocus", cover_window, check=False)
            s.double_click(icon, 11, 11)
            s.wait_until(lambda: stacking_order(s).index(window) < stacking_order(s).index(cover_window),
                         timeout=10, message="the double-click did not raise the window")
            self.assert_restored_to_front(s, window)

            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)

    def test_without_a_tray_host_hide_minimises_and_a_late_host_gets_the_icon(self):
        with Session(battery=Battery(percentage=57), tray_host=False) as s:
            window = s.wait_for_window()
            time.sleep(1.0)
            self.assertIsNone(tray_icon(s, window))

            # No icon could bring a hidden window back: Hide minimises instead.
            self.hide(s, window)
            s.wait_until(lambda: asks_to_be_minimised(s, window), timeout=10,
                         message="Hide did not minimise the window")
            self.assertTrue(s.window_is_viewable(window), "the window was hidden with no tray")

            # A tray host started after the program gets the icon; its double-click restores
            # the minimised window, and Hide then hides.
            s.start_tray_host()
            icon = wait_for_tray_icon(s, window)
            s.double_click(icon, 11, 11)
            s.wait_until(lambda: not asks_to_be_minimised(s, window), timeout=10,
                         message="the double-click did not restore the minimised window")
            self.hide(s, window)
            s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                         message="with a tray host, Hide did not hide the window")
            s.double_click(icon, 11, 11)
            self.assert_restored_to_front(s, window)

            # The host restarts: the icon comes back.
            s.stop_tray_host()
            s.start_tray_host()
            icon = wait_for_tray_icon(s, window)
            self.hide(s, window)
            s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                         message="Hide did not hide the window after the host restarted")

            # The host goes while the window is hidden: the window comes back minimised.
            s.stop_tray_host()
            s.wait_until(lambda: s.window_is_viewable(window), timeout=10,
                         message="the hidden window stayed lost when the tray went")
            self.assertTrue(asks_to_be_minimised(s, window))

            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
