# SPDX-License-Identifier: MIT
"""The notification-area icon, the About and Notes dialogs, Keep Awake, Clear and the
exit signals, as a user meets them: the real program under Xvfb with a real XEmbed tray
host (trayer), xdotool for the mouse and keys, UPower, logind and the notification
service mocked, and AT-SPI for what a screen reader reads."""

import signal
import subprocess
import time
import unittest

from harness import (APP_ID, Battery, DATA_FILE_SIZE, SAMPLE_OLDER, SAMPLE_PROJECTED,
                     SAMPLES_PER_CURVE, Session, accessible_objects, data_file_bytes, default_charge_value)

GAUGE_BLUE = (0, 0, 255)   # the gauge with no level flag
WHITE = (255, 255, 255)

# What the Keep Awake check box says while no service keeps the computer awake.
NOT_IN_EFFECT = "not in effect: no service to keep the computer awake"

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


def green_pixels(image):
    """How many pixels are clearly green: the battery cell of the program's icon."""
    count = 0
    for i in range(0, len(image.rgb), 3):
        r, g, b = image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]
        if g > r + 40 and g > b + 40:
            count += 1
    return count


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


def stored_profiles(charge_value, charge_state, charge_write_pos):
    """A data file with a flat charge curve and an empty discharge curve."""
    charge = [charge_value] * SAMPLES_PER_CURVE
    discharge = [0.0] * SAMPLES_PER_CURVE
    states = [charge_state] * SAMPLES_PER_CURVE + [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE
    return data_file_bytes(charge, discharge, states, (charge_write_pos, 0))


def base_units_of(width, height, size):
    """The dialog base units that give a dialog of size (in dialog units) these pixels."""
    for bx in range(1, 40):
        for by in range(1, 60):
            if dlu_to_px(size[0], bx, 4) == width and dlu_to_px(size[1], by, 8) == height:
                return bx, by
    raise AssertionError("no base units give %dx%d" % (width, height))


def dlu_to_px(dlu, base, divisor):
    return (dlu * base + divisor // 2) // divisor


def keep_awake_box(image):
    """The centre of the Keep Awake check box: the white square in the window's lower part
    (the gauge's empty part above is white too)."""
    lower = image.height * 7 // 10
    bounds = image.crop(0, lower, image.width, image.height - lower).bounds_of(WHITE)
    if bounds is None:
        return None
    x, y, width, height = bounds
    return x + (width - 1) // 2, lower + y + (height - 1) // 2


def keep_awake_description(session):
    """The accessible description of the Keep Awake check box, or None."""
    tree = session.accessible_tree()
    for entry in accessible_objects(tree) if tree else ():
        if entry["role"] == "check box" and entry["name"] == "Keep Awake":
            return entry["description"]
    return None


def tool_tips(session):
    """The texts of the program's tool tips on the screen."""
    tree = session.accessible_tree()
    return [entry["name"] for entry in accessible_objects(tree) if entry["role"] == "tool tip"] \
        if tree else []


def sleep_inhibitors(session):
    return [entry for entry in session.logind_inhibitors()
            if "sleep" in entry[0].split(":") and entry[3] == "block"]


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

    def test_the_idle_program_maps_no_image_plugin_svg_renderer_or_printing(self):
        """Shown with its tray icon, and hidden into the tray, the ticking program has
        mapped none of Qt's image format plugins (its images are built in and read by
        their known format, the menu bar's arrows are read only when drawn), no SVG
        renderer (the scalable icon is drawn only at large sizes) and nothing of printing
        (loaded at the first print)."""
        unwanted = ("/imageformats/", "libQt6Svg", "libQt6PrintSupport", "/printsupport/", "voltrace-print")

        def mapped():
            with open("/proc/%d/maps" % s.program.pid) as f:
                paths = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
            self.assertTrue(any("libQt6Widgets" in path for path in paths), "not the program's maps")
            return sorted(path for path in paths if any(name in path for name in unwanted))

        with Session(battery=Battery(percentage=57), tray_host=True) as s:
            window = s.wait_for_window()
            wait_for_tray_icon(s, window)
            time.sleep(2.5)  # ticks that paint the light, the gauge and the tray tip
            self.assertEqual(mapped(), [], "shown")
            self.hide(s, window)
            s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                         message="Hide did not take the window off the screen")
            time.sleep(2.5)
            self.assertEqual(mapped(), [], "hidden into the tray")
            s.send_signal(signal.SIGTERM)
            self.assertEqual(s.wait_exit(), 0)

    def test_hide_into_the_tray_and_double_click_brings_it_back_raised_and_active(self):
        with Session(battery=Battery(percentage=57), tray_host=True) as s:
            window = s.wait_for_window()
            icon = wait_for_tray_icon(s, window)
            # The docked icon shows the program's icon, the green battery cell.
            s.wait_until(lambda: green_pixels(s.capture(icon)) >= 20, timeout=10,
                         message="the tray icon does not show the program's icon")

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

    def test_a_window_the_window_manager_restored_comes_back_from_the_tray(self):
        # Under a real window manager: Hide with no tray host minimises, the window manager
        # restores the window, a tray host appears, and Hide hides into it. Both ways back
        # bring the window onto the screen, and a second start says so only once it is.
        def wm_state(window):
            return s.xprop(window, "WM_STATE")
        for way_back in ("second start", "double-click"):
            with self.subTest(way_back=way_back), \
                    Session(battery=Battery(percentage=57), start_program=False) as s:
                s.start_window_manager()
                s.start_program()
                window = s.wait_for_window()
                self.hide(s, window)
                s.wait_until(lambda: "Iconic" in wm_state(window), timeout=10,
                             message="Hide with no tray host did not minimise the window")
                s.xdotool("windowactivate", window)
                s.wait_until(lambda: s.window_is_viewable(window) and "Normal" in wm_state(window),
                             timeout=10, message="the window manager did not restore the window")

                s.start_tray_host()
                icon = wait_for_tray_icon(s, window)
                self.hide(s, window)
                s.wait_until(lambda: not s.window_is_viewable(window), timeout=10,
                             message="Hide did not hide the window into the tray")
                if way_back == "second start":
                    second = s.run()
                    self.assertEqual(second.returncode, 0, second.stderr)
                    self.assertIn("its window is shown", second.stdout)
                    # True when it is said, not later.
                    self.assertTrue(s.window_is_viewable(window), "said shown, but not on the screen")
                    self.assertIn("Normal", wm_state(window))
                else:
                    s.double_click(icon, 11, 11)
                    s.wait_until(lambda: s.window_is_viewable(window), timeout=5,
                                 message="the double-click did not bring the window back")
                    self.assertIn("Normal", wm_state(window))
                s.wait_until(lambda: s.active_window() == window, timeout=10,
                             message="the window that came back is not the active one")
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)

    def test_about_and_notes_close_with_dismiss_enter_and_escape_while_the_status_updates(self):
        with Session(battery=Battery(percentage=57)) as s:
            window = s.wait_for_window()
            previous = s.wait_until(lambda: gauge_height(s, window), timeout=15,
                                    message="no gauge bar")
            main_x, main_y, main_width, main_height = s.window_geometry(window)
            percentage = 57
            for name, closing in [("about", "dismiss"), ("notes", "enter"), ("about", "escape"),
                                  ("notes", "dismiss"), ("about", "enter"), ("notes", "escape")]:
                expected = DIALOGS[name]
                with self.subTest(dialog=name, closing=closing):
                    try:
                        choose_menu_item(s, window, *expected["keys"])
                        dialog = s.wait_for_window(expected["title"])
                        x, y, width, height = s.window_geometry(dialog)
                        bx, by = base_units_of(width, height, expected["size"])

                        # The main window's ticks go on while the dialog is open.
                        percentage -= 2  # stays in the band with no level flag: a blue bar
                        s.set_battery(percentage=percentage)
                        previous = s.wait_until(
                            lambda: (h := gauge_height(s, window)) and h < previous and h,
                            timeout=15, interval=0.3,
                            message="the gauge stopped following the battery under the dialog")
                        self.assertTrue(s.find_windows(name="^%s$" % expected["title"]), "the dialog closed early")

                        if closing == "dismiss":
                            bx0, by0, bw, bh = expected["dismiss"]
                            s.click(dialog, dlu_to_px(bx0, bx, 4) + dlu_to_px(bw, bx, 4) // 2,
                                    dlu_to_px(by0, by, 8) + dlu_to_px(bh, by, 8) // 2)
                        else:
                            s.key("Return" if closing == "enter" else "Escape", window=dialog)
                        s.wait_until(lambda: not s.find_windows(name="^%s$" % expected["title"]), timeout=10,
                                     message="%s did not close with %s" % (name, closing))
                        time.sleep(0.3)
                        self.assertIsNone(s.program.poll(), "closing the dialog ended the program")
                        self.assertTrue(s.window_is_viewable(window))

                        # Centred over the main window; Qt leaves room for a window frame above
                        # and left of the dialog (10 and 40 pixels where no window manager
                        # tells it the frame's size).
                        dx = (main_x + main_width // 2) - (x + width // 2)
                        dy = (main_y + main_height // 2) - (y + height // 2)
                        self.assertTrue(-2 <= dx <= 12 and -2 <= dy <= 42,
                                        "not centred over the main window: off by %d, %d" % (dx, dy))
                    finally:
                        # A failed step must not leave the dialog over the next one.
                        for left_open in s.find_windows(name="^%s$" % expected["title"]):
                            s.key("Escape", window=left_open)
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)

    def test_keep_awake_holds_a_sleep_inhibitor_only_while_checked(self):
        with Session(battery=Battery(percentage=57), logind=True) as s:
            window = s.wait_for_window()
            box = s.wait_until(lambda: keep_awake_box(s.capture(window)), timeout=15,
                               message="no Keep Awake check box")
            time.sleep(2.0)
            self.assertEqual(sleep_inhibitors(s), [], "a new run starts with keep-awake off")

            s.click(window, *box)
            s.wait_until(lambda: sleep_inhibitors(s), timeout=10,
                         message="checking Keep Awake took no inhibitor")
            time.sleep(2.5)
            self.assertEqual(len(sleep_inhibitors(s)), 1, "each tick renews the one inhibitor")

            s.click(window, *box)
            s.wait_until(lambda: not sleep_inhibitors(s), timeout=6,
                         message="unchecking Keep Awake did not release the inhibitor")

            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)

    def test_keep_awake_that_no_service_takes_is_told_once_and_asked_at_most_once_a_minute(self):
        # No desktop portal, GNOME session manager or logind on the buses.
        with Session(battery=Battery(percentage=57), start_program=False, notifications=True,
                     accessibility=True) as s:
            s.watch_method_calls("Inhibit")
            s.start_program()
            window = s.wait_for_window()
            box = s.wait_until(lambda: keep_awake_box(s.capture(window)), timeout=15,
                               message="no Keep Awake check box")
            usual = s.wait_until(lambda: keep_awake_description(s), timeout=20, interval=0.5,
                                 message="the check box did not reach the accessibility bus")
            self.assertNotIn("not in effect", usual)
            s.listen_to_accessibility()

            checked_since = time.time()
            s.click(window, *box)
            checked_at = time.monotonic()
            s.wait_until(s.notification_calls, timeout=10,
                         message="no notification said that Keep Awake has no effect")
            s.wait_until(lambda: keep_awake_description(s) == NOT_IN_EFFECT, timeout=10,
                         interval=0.5, message="the check box's description does not say it")
            # A screen reader is told of the change as it comes.
            self.assertIn(("check box", NOT_IN_EFFECT),
                          [(e["role"], e["description"]) for e in s.accessible_events()
                           if e["type"] == "object:property-change:accessible-description"])
            # The pointer comes to rest on the check box again: its tooltip says it too.
            s.xdotool("mousemove", "--window", window, box[0] + 2, box[1] + 1)
            s.wait_until(lambda: NOT_IN_EFFECT in tool_tips(s), timeout=10, interval=0.5,
                         message="the check box's tooltip does not say it")

            # Ticks later: still the one notification, and the services were asked once.
            time.sleep(max(0.0, checked_at + 6.0 - time.monotonic()))
            sent = s.notification_calls()
            self.assertEqual(len(sent), 1, sent)
            self.assertIn(NOT_IN_EFFECT, sent[0].body)
            self.assertEqual((sent[0].app_name, sent[0].icon), ("Voltrace", APP_ID))
            self.assertEqual(str(sent[0].hints.get("desktop-entry")), APP_ID)
            # Counted from the click: the window asks logind for its shutdown delay at start.
            asked = sorted(call.destination for call in s.method_calls("Inhibit")
                           if call.time >= checked_since)
            self.assertEqual(asked, ["org.freedesktop.login1", "org.freedesktop.portal.Desktop",
                                     "org.gnome.SessionManager"])
            self.assertEqual(keep_awake_description(s), NOT_IN_EFFECT)

            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)

    def test_clear_resets_the_curves_and_the_file_takes_them_at_exit(self):
        stored = stored_profiles(42.0, SAMPLE_OLDER, 120)
        with Session(battery=Battery(percentage=57), data=stored) as s:
            window = s.wait_for_window()
            time.sleep(1.5)
            choose_menu_item(s, window, "alt+t", "c")
            time.sleep(1.5)
            # Clear itself writes nothing: the file still holds the old profiles.
            self.assertEqual(s.read_data_file(), stored)
            self.assertIsNone(s.program.poll())

            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            profile = s.data_file()

        self.assertEqual(profile.size, DATA_FILE_SIZE)
        # The charge curve was not recording: it holds the defaults.
        self.assertEqual(profile.values[0], [default_charge_value(i) for i in range(SAMPLES_PER_CURVE)])
        self.assertEqual(profile.states[0], [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE)
        self.assertEqual(profile.write_pos[0], 0)
        # The discharge curve started again after the reset and recorded 100 - 57.
        self.assertEqual(set(profile.measured_now(1)), {43.0})

    def test_exit_signals_take_the_ordinary_exit_and_save_the_data_file(self):
        for signum, open_dialog in [(signal.SIGTERM, True), (signal.SIGHUP, False)]:
            with self.subTest(signal=signum.name, dialog_open=open_dialog), \
                    Session(battery=Battery(percentage=57)) as s:
                window = s.wait_for_window()
                s.wait_until(lambda: gauge_height(s, window), timeout=15, message="no gauge bar")
                if open_dialog:
                    choose_menu_item(s, window, *DIALOGS["notes"]["keys"])
                    s.wait_for_window(NOTES_TITLE)
                time.sleep(1.0)
                s.send_signal(signum)
                self.assertEqual(s.wait_exit(), 0, "the program did not leave by its own exit path")
                profile = s.data_file()
                self.assertEqual(set(profile.measured_now(1)), {43.0}, "the recorded profile was not saved")


if __name__ == "__main__":
    unittest.main()
