# SPDX-License-Identifier: MIT
"""What a screen reader finds in the running program: the real program under Xvfb with a
private session bus, the AT-SPI bus launcher and registry on it, and Qt's accessibility
bridge on; the accessible objects read over AT-SPI with pyatspi."""

import time
import unittest

from harness import MAIN_WINDOW_TITLE, STATE_CHARGING, Battery, Session, accessible_objects


def main_window(tree):
    for entry in accessible_objects(tree):
        if entry["role"] == "dialog" and entry["name"] == MAIN_WINDOW_TITLE:
            return entry
    return None


def controls(window):
    """The window's accessible objects other than the menu bar's, by role."""
    found = {}
    for entry in window["children"]:
        if entry["role"] != "menu bar":
            found.setdefault(entry["role"], []).append(entry)
    return found


def names(window, role):
    return [entry["name"] for entry in controls(window).get(role, [])]


class AccessibilityProgramTest(unittest.TestCase):

    def wait_for_window(self, session, condition, message):
        """The main window's accessible object once condition holds for it. One reading
        walks the objects one by one while the program runs on, so a tick may fall
        between two of them: the window is read once more after the condition first
        held, when that tick has certainly ended."""
        def read():
            tree = session.accessible_tree()
            window = main_window(tree) if tree else None
            return window if window and condition(window) else None
        session.wait_until(read, timeout=20, interval=0.5, message=message)
        window = read()
        self.assertIsNotNone(window, message + " for good")
        return window

    def only(self, window, role, name=None):
        entries = [e for e in controls(window).get(role, []) if name is None or e["name"] == name]
        self.assertEqual(len(entries), 1, "%s %r among %s" % (role, name, controls(window).get(role)))
        return entries[0]

    def test_names_values_and_status_texts_follow_the_battery(self):
        # 80 % of 50 Wh at 10 W on battery: "High", four hours left of five.
        with Session(battery=Battery(percentage=80), accessibility=True) as s:
            s.wait_for_window()
            window = self.wait_for_window(s, lambda w: "80%" in names(w, "label"),
                                          "the status texts did not reach the accessibility bus")

            check = self.only(window, "check box")
            self.assertEqual(check["name"], "Keep Awake")
            self.assertIn("focusable", check["states"])
            gauge = self.only(window, "progress bar")
            self.assertEqual(gauge["name"], "Battery charge 80%")
            self.assertEqual(gauge["description"], "Green: battery high")
            self.assertEqual(gauge["actions"], [])
            light = self.only(window, "image", "Status light: yellow, running on battery")
            self.assertIn("green: charging", light["description"])
            plot = self.only(window, "chart")
            self.assertEqual(plot["name"], "Battery profiles")
            self.assertIn("focusable", plot["states"])

            # The five status texts; four of them, and the check box, are labelled by the
            # caption before them, so a screen reader reads "Power Source: Battery".
            labels = names(window, "label")
            self.assertIn("80%", labels)
            captions = {"Battery": "Power Source:", "High ": "Battery Flag:",
                        "4:00": "Battery Life Remaining:", "5:00": "Expected Battery Life:"}
            for text, caption in captions.items():
                self.assertIn(caption, labels)
                self.assertEqual(self.only(window, "label", text).get("labelled_by"), [caption], text)
            self.assertEqual(check.get("labelled_by"), ["Keep Awake:"])

            # Nothing a user cannot see: no hidden default button "x", no hidden LED anchor,
            # no unnamed decoration.
            self.assertNotIn("push button", controls(window))
            for entry in accessible_objects(window):
                self.assertNotEqual(entry["name"], "x", entry)
                if entry["role"] in ("image", "label") and entry is not window:
                    self.assertIn("showing", entry["states"], entry)
            self.assertEqual(names(window, "image"), ["Status light: yellow, running on battery"])

            # Charging on mains, low: a screen reader is told of each change as it comes,
            # and what it reads then is the new state.
            s.listen_to_accessibility()
            s.set_battery(percentage=20, state=STATE_CHARGING, on_battery=False,
                          time_to_empty=0, time_to_full=1800)
            window = self.wait_for_window(
                s, lambda w: "Status light: green, charging" in names(w, "image")
                and "A/C Power" in names(w, "label"),
                "the status light's name did not follow the charging battery")
            gauge = self.only(window, "progress bar")
            self.assertEqual((gauge["name"], gauge["description"]), ("Battery charge 20%", "Yellow: battery low"))
            self.assertIn("Low Charging ", names(window, "label"))

            expected = {
                ("object:property-change:accessible-name", "image", "Status light: green, charging"),
                ("object:property-change:accessible-description", "progress bar", "Yellow: battery low"),
                ("object:property-change:accessible-name", "progress bar", "Battery charge 20%"),
                ("object:property-change:accessible-name", "label", "A/C Power"),
                ("object:property-change:accessible-name", "label", "20%"),
            }

            def heard():
                seen = set()
                for event in s.accessible_events():
                    key = "description" if event["type"].endswith("description") else \
                        "value" if event["type"].endswith("value") else "name"
                    seen.add((event["type"], event.get("role"), event.get(key)))
                return expected <= seen
            s.wait_until(heard, timeout=15, interval=0.3,
                         message="changes not announced: %s" % s.accessible_events())
            # The light's blink is no change of its own: only its colour is announced, also
            # over the ticks that follow.
            time.sleep(2.5)
            light_names = [e["name"] for e in s.accessible_events() if e.get("role") == "image"]
            self.assertEqual(light_names, ["Status light: green, charging"])

            s.key("Escape")
            self.assertEqual(s.wait_exit(), 0)

    def test_between_low_and_high_the_gauge_and_an_empty_flag_read_as_they_show(self):
        # 57 % on battery: no level flag, so the Battery Flag text is empty and the gauge blue.
        with Session(battery=Battery(percentage=57), accessibility=True) as s:
            s.wait_for_window()
            window = self.wait_for_window(s, lambda w: "57%" in names(w, "label"),
                                          "the status texts did not reach the accessibility bus")
            gauge = self.only(window, "progress bar")
            self.assertEqual(gauge["name"], "Battery charge 57%")
            self.assertEqual(gauge["description"], "Blue: charge neither high nor low")
            self.assertEqual(gauge["actions"], [], "the battery moves the gauge, nobody else")

            # The empty value is read as empty, its caption once: as the label of the value.
            labels = names(window, "label")
            self.assertEqual(labels.count("Battery Flag:"), 1, labels)
            flag = [e for e in controls(window)["label"] if e.get("labelled_by") == ["Battery Flag:"]]
            self.assertEqual(len(flag), 1, controls(window)["label"])
            self.assertEqual(flag[0]["name"], "")
            self.assertEqual(self.only(window, "label", "Battery").get("labelled_by"), ["Power Source:"])

            s.key("Escape")
            self.assertEqual(s.wait_exit(), 0)

    def test_the_keyboard_moves_the_plots_readout_and_a_screen_reader_hears_it(self):
        with Session(battery=Battery(percentage=57), accessibility=True) as s:
            window_id = s.wait_for_window()
            window = self.wait_for_window(s, lambda w: "57%" in names(w, "label"),
                                          "the window did not reach the accessibility bus")
            plot = self.only(window, "chart")
            self.assertEqual(plot["name"], "Battery profiles")

            # The default profiles: charge 0.5 % and discharge 0.8 % a minute, projected.
            s.listen_to_accessibility()
            s.key("shift+Right", "shift+Right", "Right", window=window_id)
            expected = "0:21: charge curve 11% projected, discharge curve 83% projected"

            def heard(text):
                return any(e["type"] == "object:property-change:accessible-name" and
                           e.get("role") == "chart" and e.get("name") == text
                           for e in s.accessible_events())
            s.wait_until(lambda: heard(expected), timeout=15, interval=0.3,
                         message="the readout was not announced: %s" % s.accessible_events())
            window = self.wait_for_window(s, lambda w: names(w, "chart") == [expected],
                                          "the plot is not named by its readout")
            # The crosshair shows: a dotted green column down the plot (the green tick
            # marks beside the plot are two pixels high).
            columns = {}
            for x, _ in s.capture(window_id).points_of((0, 255, 0)):
                columns[x] = columns.get(x, 0) + 1
            self.assertGreater(max(columns.values(), default=0), 20, "no crosshair")

            s.key("End", window=window_id)
            s.wait_until(lambda: heard("3:59: no curve"), timeout=15, interval=0.3,
                         message="End was not announced: %s" % s.accessible_events())
            # The focus stayed on the plot all along, and Escape still ends the program.
            window = self.wait_for_window(s, lambda w: names(w, "chart") == ["3:59: no curve"],
                                          "the plot lost its readout")
            self.assertIn("focused", self.only(window, "chart")["states"])
            s.key("Escape", window=window_id)
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
