# SPDX-License-Identifier: MIT
"""The program as a user starts it: its window shows the mocked battery, Enter does
nothing, Escape ends it, and the data file holds what was recorded."""

import os
import re
import signal
import time
import unittest

from harness import (Battery, DATA_FILE_SIZE, DataFile, MAIN_WINDOW_TITLE, SAMPLE_CURRENT, SAMPLE_OLDER,
                     SAMPLE_PROJECTED, SAMPLES_PER_CURVE, STATE_CHARGING, Session, data_file_bytes,
                     default_charge_value, default_discharge_value)
from sway_session import SwaySession, require_sway

GAUGE_BLUE = (0, 0, 255)     # no level flag
GAUGE_GREEN = (0, 255, 0)    # battery high
LED_YELLOW = (224, 224, 0)   # a shade in both yellow LED images: on battery
LED_GREEN = (0, 224, 0)      # a shade in both green LED images: charging on mains
CURVE_OLDER_CHARGE = (0, 192, 0)  # older measured samples of the charge curve
CURVE_CURRENT_DISCHARGE = (255, 255, 176)  # samples of the discharge curve measured now
TICK_GREEN = (0, 255, 0)     # the tick marks beside the plot (and a green gauge, not shown here)


def bar_heights_fit(heights):
    """Whether one client height gives every (position, bar height) pair, as the gauge
    computes it: position * height / 100, truncated."""
    return any(all(position * client // 100 == bar for position, bar in heights)
               for client in range(1, 2000))


def gauge_bar(image, colour):
    """The bounds of the gauge's bar in this colour: the gauge is the only control left of
    the plot (which starts 30 of the client's 249 dialog units in), and the green tick
    marks over and under the plot lie further right."""
    return image.crop(0, 0, image.width * 28 // 249, image.height).bounds_of(colour)


class WindowProgramTest(unittest.TestCase):

    def wait_for_colour(self, session, window, colour, message):
        return session.wait_until(lambda: session.capture(window).bounds_of(colour),
                                  timeout=15, interval=0.3, message=message)

    def wait_for_bar(self, session, window, colour, message, unlike=None):
        """The gauge bar's bounds once it shows in this colour (and, given unlike, once its
        height differs from that bar's)."""
        def bar():
            bounds = gauge_bar(session.capture(window), colour)
            if bounds and (unlike is None or bounds[3] != unlike[3]):
                return bounds
            return None
        return session.wait_until(bar, timeout=15, interval=0.3, message=message)

    def test_shows_the_battery_keeps_open_on_enter_and_saves_at_escape(self):
        with Session(battery=Battery(percentage=57)) as s:
            window = s.wait_for_window()
            self.assertEqual(s.window_name(window), MAIN_WINDOW_TITLE)
            width, height = s.window_geometry(window)[2:]
            self.assertGreater(width, height)
            # A fixed size, and no maximise button or function for the window manager.
            hints = s.xprop(window, "WM_NORMAL_HINTS", "_MOTIF_WM_HINTS")
            self.assertIn("minimum size: %d by %d" % (width, height), hints)
            self.assertIn("maximum size: %d by %d" % (width, height), hints)
            motif = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", hints)
            self.assertIsNotNone(motif, hints)
            flags, functions, decorations = (int(v, 16) for v in motif.group(1).split(", ")[:3])
            self.assertTrue(flags & 1 and not functions & 16, "maximise function offered")
            self.assertTrue(flags & 2 and not decorations & 64, "maximise button shown")

            # On battery with no level flag: yellow LED and a blue gauge at 57 %.
            self.wait_for_colour(s, window, LED_YELLOW, "the LED did not turn yellow")
            bar57 = self.wait_for_bar(s, window, GAUGE_BLUE, "no blue gauge bar")
            s.set_battery(percentage=40)
            bar40 = self.wait_for_bar(s, window, GAUGE_BLUE, "the gauge did not follow the battery",
                                      unlike=bar57)
            self.assertEqual(bar40[1] + bar40[3], bar57[1] + bar57[3], "bar left the bottom edge")
            self.assertEqual(bar40[2], bar57[2])
            self.assertTrue(bar_heights_fit([(57, bar57[3]), (40, bar40[3])]),
                            "bar heights %d and %d" % (bar57[3], bar40[3]))

            s.key("Return", window=window)
            time.sleep(1.5)
            self.assertIsNone(s.program.poll(), "Enter ended the program")
            self.assertTrue(s.window_is_viewable(window))
            # Nothing is saved before the exit (the periodic save comes after five minutes).
            self.assertFalse(os.path.exists(s.data_path))

            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            data = s.read_data_file()
            self.assertEqual(len(data), DATA_FILE_SIZE)
            profile = DataFile.parse(data)

        # The discharge curve recorded 100 - 57 (or 100 - 40 once the minute turned over);
        # the charge curve, never recorded, keeps its defaults.
        current = profile.measured_now(1)
        self.assertTrue(current, "no sample recorded on the discharge curve")
        self.assertTrue(set(current) <= {43.0, 60.0}, current)
        self.assertEqual(profile.states[0], [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE)
        self.assertEqual(profile.values[0], [default_charge_value(i) for i in range(240)])

    def test_charging_on_mains_shows_green_and_records_the_charge_curve(self):
        with Session(battery=Battery(percentage=70, state=STATE_CHARGING, on_battery=False,
                                     time_to_empty=0, time_to_full=1800)) as s:
            window = s.wait_for_window()
            self.wait_for_colour(s, window, LED_GREEN, "the LED did not turn green")
            bar70 = self.wait_for_bar(s, window, GAUGE_GREEN, "no green gauge bar")
            s.set_battery(percentage=90)
            bar90 = self.wait_for_bar(s, window, GAUGE_GREEN, "the gauge did not follow the battery",
                                      unlike=bar70)
            self.assertTrue(bar_heights_fit([(70, bar70[3]), (90, bar90[3])]),
                            "bar heights %d and %d" % (bar70[3], bar90[3]))
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            profile = s.data_file()

        current = profile.measured_now(0)
        self.assertTrue(current and set(current) <= {70.0, 90.0}, current)
        self.assertEqual(profile.states[1], [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE)
        self.assertEqual(profile.values[1], [default_discharge_value(i) for i in range(240)])

    def test_loads_the_data_file_from_its_working_directory(self):
        # A charge curve from an earlier run; the run itself records only discharge.
        charge = [20.0 + 0.3 * i for i in range(SAMPLES_PER_CURVE)]
        discharge = [default_discharge_value(i) for i in range(SAMPLES_PER_CURVE)]
        states = [SAMPLE_OLDER] * 100 + [SAMPLE_PROJECTED] * 140 + [SAMPLE_PROJECTED] * 240
        stored = data_file_bytes(charge, discharge, states, (100, 0))
        with Session(battery=Battery(percentage=57), data=stored) as s:
            window = s.wait_for_window()
            self.wait_for_colour(s, window, LED_YELLOW, "the LED did not turn yellow")
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)
            data = s.read_data_file()

        self.assertEqual(len(data), DATA_FILE_SIZE)
        # The charge curve and its write position come back as they were loaded.
        self.assertEqual(data[0:1920], stored[0:1920])
        self.assertEqual(data[3840:4800], stored[3840:4800])
        self.assertEqual(data[5760:5764], stored[5760:5764])
        self.assertIn(SAMPLE_CURRENT, DataFile.parse(data).states[1])

    def test_leaves_its_place_to_a_window_manager_and_centres_itself_without_one(self):
        for managed in (False, True):
            with self.subTest(window_manager=managed), \
                    Session(battery=Battery(percentage=57), start_program=False) as s:
                if managed:
                    s.announce_window_manager()
                s.start_program()
                window = s.wait_for_window()
                hints = s.xprop(window, "WM_NORMAL_HINTS")
                x, y, width, height = s.window_geometry(window)
                if managed:
                    # No position asked for: where the window goes is the manager's choice
                    # (this stand-in places nothing, so X leaves it at the origin).
                    self.assertNotIn("specified location", hints)
                    self.assertEqual((x, y), (0, 0))
                else:
                    # Nothing else would place it: centred on the 1024 x 768 screen.
                    self.assertIn("specified location", hints)
                    self.assertLessEqual(abs(x + width // 2 - 512), 12, (x, width))
                    self.assertLessEqual(abs(y + height // 2 - 384), 42, (y, height))
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)

    def test_at_twice_the_pixel_density_the_curves_climb_in_screen_pixels(self):
        """Qt scaled by 2: the window is twice the size; the charge curve, measured from
        10 % to 70 %, rises in the screen's own pixels (a 2 x 2 staircase would paint only
        whole blocks of the window's logical pixels), and the tick marks are drawn smooth
        from their scalable source."""
        charge = [10.0 + 0.25 * i for i in range(SAMPLES_PER_CURVE)]
        discharge = [default_discharge_value(i) for i in range(SAMPLES_PER_CURVE)]
        states = [SAMPLE_OLDER] * SAMPLES_PER_CURVE + [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE
        stored = data_file_bytes(charge, discharge, states, (0, 0))
        sizes = {}
        for scale in ("1", "2"):
            with Session(battery=Battery(percentage=57), data=stored, screen="1600x1200x24",
                         extra_env={"QT_SCALE_FACTOR": scale}) as s:
                window = s.wait_for_window()
                image = self.wait_for_colour_image(s, window, CURVE_OLDER_CHARGE)
                sizes[scale] = (image.width, image.height)
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(sizes["2"], (2 * sizes["1"][0], 2 * sizes["1"][1]))

        blocks = split = 0
        for y in range(0, image.height - 1, 2):
            for x in range(0, image.width - 1, 2):
                painted = sum(image.pixel(x + dx, y + dy) == CURVE_OLDER_CHARGE
                              for dx in (0, 1) for dy in (0, 1))
                blocks += painted > 0
                split += 0 < painted < 4
        self.assertGreater(blocks, 300)
        self.assertGreater(split, blocks // 2, "%d of %d blocks split" % (split, blocks))
        # The tick marks come from their scalable source: green wedges whose slopes are
        # smoothed into their white squares, not blocks of the bitmap's pixels.
        ticks = image.points_of(TICK_GREEN)
        self.assertTrue(ticks)
        slopes = set()
        for x, y in ticks:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    r, g, b = image.pixel(x + dx, y + dy)
                    if g > 250 and r == b and 0 < r < 250:
                        slopes.add((x + dx, y + dy))
        self.assertGreaterEqual(len(slopes), 8, "the tick marks' slopes are not smoothed")

    def test_the_plot_a_tick_repainted_in_part_matches_its_whole_repaint(self):
        """On battery with a recorded discharge profile, the first tick places the
        recording on it and repaints only the plot's changed columns; the picture left
        on the screen is the one a whole repaint of the plot gives (the pointer passed
        over the plot and left it, which repaints the plot whole)."""
        charge = [default_charge_value(i) for i in range(SAMPLES_PER_CURVE)]
        discharge = [20.0 + 0.3 * i for i in range(SAMPLES_PER_CURVE)]
        states = [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE + [SAMPLE_OLDER] * SAMPLES_PER_CURVE
        stored = data_file_bytes(charge, discharge, states, (0, 0))
        with Session(battery=Battery(percentage=57), data=stored) as s:
            window = s.wait_for_window()
            # The recording starts on the first tick: the current samples' colour shows.
            self.wait_for_colour(s, window, CURVE_CURRENT_DISCHARGE, "the recording did not start")
            time.sleep(1.5)

            def upper_part():
                # Menu bar, gauge, plot and the percentage under it; not the blinking light.
                image = s.capture(window)
                return image.crop(0, 0, image.width, image.height * 3 // 5)

            after_ticks = upper_part()
            x, y, width, height = s.window_geometry(window)
            s.xdotool("mousemove", "--window", window, width // 2, height // 4)
            time.sleep(0.5)
            s.xdotool("mousemove", x + width + 40, y + height + 40)
            time.sleep(0.5)
            whole = upper_part()
            self.assertTrue(whole.points_of(CURVE_CURRENT_DISCHARGE))
            differing = [(px, py) for py in range(whole.height) for px in range(whole.width)
                         if whole.pixel(px, py) != after_ticks.pixel(px, py)]
            self.assertEqual(differing[:10], [], "%d pixels differ" % len(differing))
            s.key("Escape", window=window)
            self.assertEqual(s.wait_exit(), 0)

    def test_the_light_blinks_on_the_screen_at_either_scale(self):
        """On battery the status light takes turns between its two yellow images, each
        put on the screen by the tick that chose it: at a pixel density of 1 the bitmap's
        few colours, at 1.5 and 2 the discs drawn smooth from their scalable source. The
        same where Qt composes the window through its rendering hardware interface
        (QT_WIDGETS_RHI), whose backing store the tick's paint goes into as well."""
        for scale, rhi in ((1, False), (1.5, False), (2, False), (1, True)):
            environment = {"QT_SCALE_FACTOR": str(scale)}
            if rhi:
                environment.update(QT_WIDGETS_RHI="1", LIBGL_ALWAYS_SOFTWARE="1",
                                   QT_LOGGING_RULES="qt.rhi.general=true")
            with Session(battery=Battery(percentage=57), screen="1600x1200x24",
                         extra_env=environment) as s:
                window = s.wait_for_window()
                x, y, width, height = self.wait_for_colour(s, window, LED_YELLOW,
                                                           "the LED did not turn yellow")
                margin = 3
                pictures = []
                deadline = time.monotonic() + 6
                while time.monotonic() < deadline and len(set(pictures)) < 2:
                    light = s.capture(window).crop(x - margin, y - margin,
                                                   width + 2 * margin, height + 2 * margin)
                    pictures.append(light.rgb)
                    # The window's background, the rim and three shades; smooth edges
                    # blend them into many more.
                    colours = {light.pixel(px, py) for py in range(light.height)
                               for px in range(light.width)}
                    if scale == 1:
                        self.assertLessEqual(len(colours), 5, "scale 1: %s" % colours)
                    else:
                        self.assertGreater(len(colours), 12, "scale %s: the light is not smooth" % scale)
                    time.sleep(0.3)
                self.assertEqual(len(set(pictures)), 2, "scale %s: the light did not blink" % scale)
                if rhi:
                    self.assertIn("Created OpenGL context", s.log("program"),
                                  "the window was not composed through OpenGL")
                s.key("Escape", window=window)
                self.assertEqual(s.wait_exit(), 0)

    def wait_for_colour_image(self, session, window, colour):
        def shown():
            image = session.capture(window)
            return image if image.bounds_of(colour) else None
        return session.wait_until(shown, timeout=15, interval=0.3,
                                  message="the colour %s did not show" % (colour,))


class WaylandWindowTest(unittest.TestCase):

    def test_the_light_blinks_on_the_screen_under_wayland(self):
        """Under a Wayland compositor too, the status light's square that each tick paints
        reaches the screen: the light takes turns between its two yellow images."""
        require_sway(self)
        with SwaySession(battery=Battery(percentage=57)) as s:
            view = s.wait_for_view()
            x, y, width, height = s.wait_until(lambda: s.capture(view).bounds_of(LED_YELLOW), timeout=15,
                                               interval=0.3, message="the LED did not turn yellow")
            pictures = set()
            deadline = time.monotonic() + 6
            while time.monotonic() < deadline and len(pictures) < 2:
                pictures.add(s.capture(view).crop(x - 2, y - 2, width + 4, height + 4).rgb)
                time.sleep(0.3)
            self.assertEqual(len(pictures), 2, "the light did not blink")
            s.send_signal(signal.SIGTERM)
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
