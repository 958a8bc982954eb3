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


def tray_icon(session, main_window):
    """The program's docked icon: its small window inside the tray host, or None."""
    for window in session.find_windows(classname="^voltrace$"):
        if window == main_window:
            continue
        width, height = session.window_geometry(window)[2:]
        if width <= 32 and height <= 32:
            return window
    return None


def wait_for_tray_icon(session, main_window, timeout=15):
    return session.wait_until(lambda: tray_icon(session, main_window), timeout=timeout,
                              interval=0.3, message="the tray icon did not appear")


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
        session.key("alt+w", window=window)
        time.sleep(0.3)
        session.key("h")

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


if __name__ == "__main__":
    unittest.main()
