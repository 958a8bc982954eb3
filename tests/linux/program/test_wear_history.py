# SPDX-License-Identifier: MIT
"""The window keeps the wear history beside its data file: one line a battery a day,
appended to what is there, for the starts that choose their data file; a bare start
keeps nothing but its data file."""

import datetime
import os
import signal
import time
import unittest

from harness import DATA_FILE_NAME, Battery, Session

DATA_FILE_SIZE = 5768
HEALTH_FILE_NAME = "Voltrace-health.csv"
HEADER = "date,battery,energy_full_wh,energy_full_design_wh,cycles\n"
# The window's first look at the batteries comes a few seconds after its start.
FIRST_RECORD_S = 15
# Long enough for that first look to have come and gone.
QUIET_S = 6


def day(offset=0):
    return (datetime.date.today() + datetime.timedelta(days=offset)).isoformat()


class WearHistoryTest(unittest.TestCase):

    def start(self, s, args, history=None):
        s.add_battery_device("BAT0", 45.2, 52.0, 312, serial="SN1")
        path = os.path.join(s.workdir, HEALTH_FILE_NAME)
        if history is not None:
            with open(path, "w") as f:
                f.write(history)
        s.start_program(args)
        s.wait_for_window()
        return path

    def end(self, s):
        s.send_signal(signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 0)
        self.assertEqual(len(s.read_data_file()), DATA_FILE_SIZE)

    @staticmethod
    def contents(path):
        with open(path) as f:
            return f.read()

    def test_a_new_day_adds_one_line_after_the_kept_ones(self):
        # Yesterday's record stays; the line a killed window left torn goes.
        kept = HEADER + "%s,SN1,45.300,52.000,311\n" % day(-1)
        with Session(start_program=False, battery=Battery(percentage=57)) as s:
            path = self.start(s, ["--data-dir", "."], kept + "%s,SN1,45.2" % day())
            expected = kept + "%s,SN1,45.200,52.000,312\n" % day()
            s.wait_until(lambda: self.contents(path) == expected, timeout=FIRST_RECORD_S,
                         message="no record of today: %r" % self.contents(path))
            time.sleep(QUIET_S)
            self.assertEqual(self.contents(path), expected)
            self.end(s)
            self.assertEqual(self.contents(path), expected)

    def test_a_day_already_recorded_and_a_bare_start_add_nothing(self):
        recorded = HEADER + "%s,SN1,45.300,52.000,311\n" % day()
        with Session(start_program=False, battery=Battery(percentage=57)) as s:
            path = self.start(s, ["--data-dir", s.workdir], recorded)
            time.sleep(QUIET_S)
            self.assertEqual(self.contents(path), recorded)
            self.end(s)
        with Session(start_program=False, battery=Battery(percentage=57)) as s:
            self.start(s, [])
            time.sleep(QUIET_S)
            self.end(s)
            self.assertEqual(sorted(os.listdir(s.workdir)), [DATA_FILE_NAME])


if __name__ == "__main__":
    unittest.main()
