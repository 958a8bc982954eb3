# SPDX-License-Identifier: MIT
"""The learned time to empty follows today's load: the real window records a discharge
from a mocked UPower in accelerated time (libfaketime makes its clock, and so its
one-second timer, run many times faster), then records a heavier one, and --json, run
in ordinary time, tells the time left from the recorded curve scaled to today's pace."""

import json
import os
import struct
import time
import unittest

from harness import (SAMPLE_CURRENT, SAMPLE_OLDER, SAMPLES_PER_CURVE, STATE_CHARGING, STATE_DISCHARGING,
                     Battery, Session, unavailable)

LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
SPEED = 480  # fake seconds per real second
NO_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY")

# The recorded discharge: one point every two minutes from 100 % to 40 %. Today's: one
# point every 80 seconds (1.5 times the load) from 100 % to 70 %.
RECORDED_PACE = 0.5
TODAY_PACE = 0.75
RECORDED_DOWN_TO = 40
TODAY_DOWN_TO = 70
# At 70 % today's pace leaves 70 / 0.75 minutes. The recorder pulled the recorded
# curve's remainder (its last 40 points, over 80 minutes) onto today's samples: from 30
# points used it runs to 69, and 31 points at its last hour's pace take 62 minutes more.
# The recorded curve alone says 142 minutes.
TRUE_SECONDS = TODAY_DOWN_TO / TODAY_PACE * 60
UNSCALED_SECONDS = (80 + 62) * 60


def discharge_states(data):
    return struct.unpack_from("<%di" % SAMPLES_PER_CURVE, data, 3840 + 4 * SAMPLES_PER_CURVE)


class LearnedTimesTest(unittest.TestCase):

    def setUp(self):
        if not os.path.exists(LIBFAKETIME):
            unavailable(self, "libfaketime is not installed: " + LIBFAKETIME)

    def record(self, session, pace, down_to):
        """Runs the window in accelerated time while the battery falls at pace points a
        fake minute from 100 % to down_to, then ends it the ordinary way (it saves)."""
        session.set_battery(percentage=100.0, state=STATE_DISCHARGING, on_battery=True)
        session.start_program()
        started = time.monotonic()
        while True:
            fake_minutes = (time.monotonic() - started) * SPEED / 60.0
            percent = max(down_to, round(100 - pace * fake_minutes))
            session.set_battery(percentage=float(percent))
            if percent == down_to:
                break
            time.sleep(0.02)
        session.send_signal()
        self.assertEqual(session.wait_exit(20), 0, session.log("program"))

    def test_a_heavier_discharge_than_the_recorded_one(self):
        # Files keep their true times (NO_FAKE_STAT): a faked clock in stat() makes the
        # system's font caches look stale, and the window, run as root, would write them
        # again under the feet of other tests' programs.
        accelerated = {"LD_PRELOAD": LIBFAKETIME, "FAKETIME": "+0 x%d" % SPEED, "FAKETIME_NO_CACHE": "1",
                       "NO_FAKE_STAT": "1"}
        with Session(start_program=False, battery=Battery(percentage=100.0)) as s:
            # Only the window runs in accelerated time, not the buses or the mocked UPower.
            s.env.update(accelerated)
            self.record(s, RECORDED_PACE, RECORDED_DOWN_TO)
            states = discharge_states(s.read_data_file())
            self.assertGreaterEqual(states.count(SAMPLE_CURRENT), 100, "the window recorded the discharge")

            self.record(s, TODAY_PACE, TODAY_DOWN_TO)
            states = discharge_states(s.read_data_file())
            self.assertGreaterEqual(states.count(SAMPLE_CURRENT), 35, "today's discharge")
            self.assertGreaterEqual(states.count(SAMPLE_OLDER), 50, "the recorded one's remainder")

            # The platform's figure: 35 Wh at 15 W.
            s.set_battery(percentage=float(TODAY_DOWN_TO), energy_rate=15.0)
            plain = NO_DISPLAY + tuple(accelerated)
            result = s.run(["--json"], unset=plain)
            self.assertEqual(result.returncode, 0, result.stderr)
            status = json.loads(result.stdout)
            text = s.run(["--status"], unset=plain).stdout.strip()

            s.set_battery(percentage=float(TODAY_DOWN_TO), state=STATE_CHARGING, on_battery=False,
                          energy_rate=10.0)
            charging = json.loads(s.run(["--json"], unset=plain).stdout)

        self.assertEqual(status["remaining_s"], 35 * 3600 // 15)
        self.assertEqual(status["remaining_source"], "profile")
        learned = status["profile_remaining_s"]
        self.assertIsInstance(learned, int)
        # Within a quarter of an hour of today's truth, and at most half as far from it as
        # the recorded curve alone.
        self.assertLess(abs(learned - TRUE_SECONDS), 15 * 60, learned)
        self.assertLess(abs(learned - TRUE_SECONDS), abs(UNSCALED_SECONDS - TRUE_SECONDS) / 2, learned)
        share = status["profile_extrapolated_share"]
        self.assertGreater(share, 0.0, "below 40 % no recording went")
        self.assertLess(share, 1.0)
        self.assertIs(status["profile_extrapolated"], share > 0.5)
        self.assertEqual(text, "Battery 70%% discharging, %d:%02d left (learned)"
                         % (learned // 3600, learned // 60 % 60))

        # No charge was recorded: the time to full is the platform's, 15 Wh at 10 W.
        self.assertEqual(charging["full_in_s"], 5400)
        self.assertEqual(charging["full_in_source"], "platform")
        self.assertIsNone(charging["profile_remaining_s"])
        self.assertIsNone(charging["remaining_source"])


if __name__ == "__main__":
    unittest.main()
