#!/usr/bin/python3
"""What voltrace costs while it sits idle, side by side with the least a Qt window costs.

One run measures interleaved rounds of these rows, each in a session of its own (its own
Xvfb, private system and session buses, a tray host; the harness of the whole-program
tests):

  floor    bench/idle's idle_floor, a window that only blinks a 10x10 square
  visible  voltrace with its window on the screen, UPower mocked on the system bus
  hidden   the same, hidden into the tray with Window > Hide
  sysfs    voltrace visible on a fake power_supply tree and no UPower on the bus (the
           tree is bind-mounted over /sys/class/power_supply inside `unshare -m`, so
           this row needs root; otherwise it is skipped with a message)
  recorded voltrace visible, as in the visible row, on a data file that holds a recorded
           discharge profile the battery follows: what a user with a day's recording
           sees, where the minute's sample changes the plot only where it is written
           (the other rows start from the default curves, which the first minutes pull
           onto the battery's level, so each minute moves the whole projected line)

Each session's X server gets one key press before its program starts, as a desktop whose
keyboard has been used has had (see measure_once).

Within a round the rows run one after another, in an order that turns with each round,
so that a machine whose load drifts spreads the drift over every row; with --together
they run at the same time instead, each in its own session, so that on a shared machine
whose load comes and goes every row of a round meets the same load.

Per row and round it takes, over the measuring window:
  * CPU time of the whole process from its process CPU clock (clock_getcpuclockid),
    which includes threads that end inside the window, and per thread from
    /proc/PID/task/*/schedstat, sampled every half second so that a thread that ends
    inside the window counts with its time up to its last sample;
  * voluntary (wake-ups: each one is a sleep the thread woke from) and involuntary
    context switches from /proc/PID/task/*/status, counted the same way;
  * the memory that is the program's own, from /proc/PID/smaps_rollup at the half-second
    samples: its private dirty pages, the highest value seen, and its proportional share
    (Pss: private pages whole, shared pages divided among the processes mapping them), the
    median of the samples, since it rises whenever another process that shares its
    libraries ends (with --together, the other rows' programs); and beside them, unjudged,
    peak resident memory (VmHWM), which is mostly clean library pages every Qt program maps;
  * the X server's own CPU time, from its process CPU clock.
It prints every row's median and spread (lowest and highest round), the ratios of the
medians to the floor, the median of each round's own ratio, and, per row, whether its
own memory meets the goal beside the floor: private dirty within 2 MB of the floor's
and Pss within 1.5 times the floor's. A row of another binary (--also) or variant
(--env-variant) is also set beside the row it varies, round by round: its CPU time as a
ratio, its memory as a difference.

  bench/idle/measure_idle.py --build BUILD_DIR              # 3 rounds of 60 s
  bench/idle/measure_idle.py --build B --rounds 2 --seconds 20 --rows floor,visible
  bench/idle/measure_idle.py --build B --also before=/path/to/old/voltrace
  bench/idle/measure_idle.py --build B --env-variant noglib:QT_NO_GLIB=1
  bench/idle/measure_idle.py --build B --together   # on a machine shared with other work

A benchmark, not a test: nothing here runs under ctest and nothing asserts a time.
"""

import argparse
import concurrent.futures
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
for candidate in ("tests/linux/program", "tests/program"):
    if os.path.exists(os.path.join(SOURCE, candidate, "harness.py")):
        sys.path.insert(0, os.path.join(SOURCE, candidate))
        break
from harness import (MAIN_WINDOW_TITLE, SAMPLE_OLDER, SAMPLE_PROJECTED, SAMPLES_PER_CURVE,  # noqa: E402
                     Battery, Session, data_file_bytes)

SAMPLE_INTERVAL = 0.5
ROW_KINDS = ("floor", "visible", "hidden", "sysfs", "recorded")

# The fake battery of the sysfs row: the same 57 % discharging battery that the mocked
# UPower of the other rows reports, with energy, rate and a mains supply that is offline.
FAKE_SUPPLIES = {
    "BAT0": {
        "type": "Battery", "scope": "System", "present": "1", "status": "Discharging",
        "capacity": "57", "energy_now": "28500000", "energy_full": "50000000",
        "power_now": "10000000", "voltage_now": "12000000",
    },
    "AC": {"type": "Mains", "online": "0"},
}


def recorded_data_file():
    """The data file of the recorded row: the charge curve's defaults (0.5 % a minute,
    projected) and a discharge curve measured earlier at the battery's 57 % (the curve
    stores 100 minus the charge), with both write positions at 0."""
    charge = [0.5 * j for j in range(SAMPLES_PER_CURVE)]
    discharge = [100.0 - 57] * SAMPLES_PER_CURVE
    states = [SAMPLE_PROJECTED] * SAMPLES_PER_CURVE + [SAMPLE_OLDER] * SAMPLES_PER_CURVE
    return data_file_bytes(charge, discharge, states, (0, 0))


# ----- reading /proc

def process_cpu_seconds(pid):
    """The process's CPU time, dead threads included (Linux's process CPU clock id)."""
    return time.clock_gettime(((~pid) << 3) | 2)


def status_fields(path, names):
    values = dict.fromkeys(names, 0)
    with open(path) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in values:
                values[key] = int(rest.split()[0])
    return values


def thread_snapshot(pid):
    """{tid: (name, run ns, voluntary switches, involuntary switches)} of the live threads."""
    threads = {}
    base = "/proc/%d/task" % pid
    for tid in os.listdir(base):
        try:
            with open("%s/%s/comm" % (base, tid)) as f:
                name = f.read().strip()
            if int(tid) == pid:
                name = "main"  # other threads may carry the program's name too
            with open("%s/%s/schedstat" % (base, tid)) as f:
                run_ns = int(f.read().split()[0])
            switches = status_fields("%s/%s/status" % (base, tid),
                                     ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"))
        except (OSError, ValueError, IndexError):
            continue  # it ended between the listing and the reads
        threads[tid] = (name, run_ns, switches["voluntary_ctxt_switches"],
                        switches["nonvoluntary_ctxt_switches"])
    return threads


def own_memory(pid):
    """{"Pss": kB, "Private_Dirty": kB}: the memory that is the process's own."""
    return status_fields("/proc/%d/smaps_rollup" % pid, ("Pss", "Private_Dirty"))


class ThreadTracker:
    """Per-thread deltas over a window, sampled often enough that threads that start or end
    inside it are counted: a new thread from zero, an ended one up to its last sample.
    At the same moments it takes the process's own memory (own_memory)."""

    def __init__(self, pid):
        self.pid = pid
        self.first = thread_snapshot(pid)
        self.last = dict(self.first)
        self.memory = [own_memory(pid)]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(SAMPLE_INTERVAL):
            self._sample()

    def _sample(self):
        try:
            for tid, entry in thread_snapshot(self.pid).items():
                self.last[tid] = entry
            self.memory.append(own_memory(self.pid))
        except OSError:
            pass

    def finish(self):
        self._stop.set()
        self._thread.join()
        self._sample()
        by_name = {}
        for tid, (name, run_ns, vol, invol) in self.last.items():
            start = self.first.get(tid, (name, 0, 0, 0))
            total = by_name.setdefault(name, [0, 0, 0, 0])
            total[0] += run_ns - start[1]
            total[1] += vol - start[2]
            total[2] += invol - start[3]
            total[3] += 1
        return by_name


# ----- the rows

class Row:
    def __init__(self, kind, label, binary, env=None):
        self.kind = kind
        self.label = label
        self.binary = binary
        self.env = env or {}
        self.rounds = []      # one dict of figures per round
        self.skipped = None   # why the row was not measured


def write_fake_tree(root):
    for supply, attributes in FAKE_SUPPLIES.items():
        os.makedirs(os.path.join(root, supply))
        for name, value in attributes.items():
            with open(os.path.join(root, supply, name), "w") as f:
                f.write(value + "\n")


def hide_window(session, window):
    """Window > Hide from the menu bar, as a user does it. A program that has only just
    shown its window (several sessions starting at once) may miss the first key press,
    so the menu is asked for again."""
    before = set(session.find_windows(classname="^voltrace$"))
    for attempt in range(3):
        session.key("alt+w", window=window)
        try:
            session.wait_until(lambda: set(session.find_windows(classname="^voltrace$")) - before,
                               timeout=5, message="the Window menu did not open")
            break
        except AssertionError:
            if attempt == 2:
                raise
    session.key("h")
    session.wait_until(lambda: not session.window_is_viewable(window), timeout=10,
                       message="Hide did not take the window off the screen")


def measure_once(row, seconds, settle):
    tmp = tempfile.mkdtemp(prefix="voltrace-idle-")
    try:
        wrapper = []
        if row.kind == "sysfs":
            tree = os.path.join(tmp, "power_supply")
            write_fake_tree(tree)
            # A mount namespace of its own, so the fake tree is seen by this program alone;
            # sh execs the program, which keeps the process id.
            wrapper = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                       'mount --bind "$0" /sys/class/power_supply && exec "$@"', tree]
        with Session(binary=row.binary, battery=Battery(percentage=57), tray_host=True,
                     start_program=False, upower=row.kind != "sysfs",
                     data=recorded_data_file() if row.kind == "recorded" else None,
                     extra_env=row.env) as session:
            # One key press into the fresh X server before the program starts, as every
            # desktop has had. The first synthesized key of a server makes it announce a new
            # keyboard, and a client then builds its keymap again (some 40 KB in voltrace's
            # hidden row, which opens its menu by keyboard); a user's keyboard does not.
            session.xdotool("key", "shift")
            program = session.start_program(wrapper=wrapper)
            if row.kind == "floor":
                session.wait_until(lambda: session.find_windows(pid=program.pid), timeout=20,
                                   message="the floor's window did not appear")
            else:
                window = session.wait_for_window(MAIN_WINDOW_TITLE)
                if row.kind == "hidden":
                    time.sleep(1)
                    hide_window(session, window)
            time.sleep(settle)
            if program.poll() is not None:
                raise RuntimeError("the program ended early:\n" + session.log("program"))
            pid = program.pid
            xvfb = next(p for name, p in session._processes if name == "xvfb")
            tracker = ThreadTracker(pid)
            cpu0, x0, t0 = process_cpu_seconds(pid), process_cpu_seconds(xvfb.pid), time.monotonic()
            time.sleep(seconds)
            cpu1, x1, t1 = process_cpu_seconds(pid), process_cpu_seconds(xvfb.pid), time.monotonic()
            threads = tracker.finish()
            memory = status_fields("/proc/%d/status" % pid, ("VmHWM", "VmRSS"))
            if program.poll() is not None:
                raise RuntimeError("the program ended while it was measured")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    minutes = (t1 - t0) / 60
    return {
        "cpu": (cpu1 - cpu0) * 1000 / minutes,
        "x": (x1 - x0) * 1000 / minutes,
        "wakeups": sum(t[1] for t in threads.values()) / (t1 - t0),
        "invol": sum(t[2] for t in threads.values()) / (t1 - t0),
        "threads_cpu": sum(t[0] for t in threads.values()) / 1e6 / minutes,
        "pss": statistics.median(m["Pss"] for m in tracker.memory) / 1024,
        "dirty": max(m["Private_Dirty"] for m in tracker.memory) / 1024,
        "hwm": memory["VmHWM"] / 1024,
        "rss": memory["VmRSS"] / 1024,
        "by_thread": {name: (t[0] / 1e6 / minutes, t[1] / (t1 - t0), t[3])
                      for name, t in threads.items()},
    }


# ----- the report

COLUMNS = (
    ("cpu", "CPU ms/min", "%.1f"),
    ("x", "X ms/min", "%.1f"),
    ("wakeups", "wake-ups/s", "%.2f"),
    ("invol", "invol/s", "%.3f"),
    ("pss", "Pss MB (median)", "%.2f"),
    ("dirty", "priv. dirty MB (peak)", "%.2f"),
    ("hwm", "peak RSS MB", "%.1f"),
)

# The goal for the program's own memory, beside the floor's: (column, test, wording).
MEMORY_GOALS = (
    ("dirty", lambda mine, floor: mine - floor <= 2.0, "private dirty within 2 MB of the floor's"),
    ("pss", lambda mine, floor: mine <= 1.5 * floor, "Pss within 1.5x the floor's"),
)


def spread(values, fmt):
    return "%s [%s..%s]" % (fmt % statistics.median(values), fmt % min(values), fmt % max(values))


def median_of(row, key):
    """A row's median over its rounds of one column."""
    return statistics.median(r[key] for r in row.rounds)


def report(rows, floor, rounds, seconds):
    measured = [r for r in rows if r.rounds]
    print("\n%d round(s) of %g s per row; median [lowest..highest round]" % (rounds, seconds))
    width = max(len(r.label) for r in measured) + 2
    header = "%-*s" % (width, "row") + "".join("%-24s" % title for _, title, _ in COLUMNS)
    print(header)
    print("-" * len(header))
    for row in measured:
        print("%-*s" % (width, row.label)
              + "".join("%-24s" % spread([r[key] for r in row.rounds], fmt)
                        for key, _, fmt in COLUMNS))
    for row in rows:
        if row.skipped:
            print("%-*s skipped: %s" % (width, row.label, row.skipped))

    if floor is not None and floor.rounds:
        others = [row for row in measured if row is not floor]
        print("\nratio to the floor: of the medians (median of each round's own ratio)")
        print("%-*s" % (width, "row") + "".join("%-24s" % title for _, title, _ in COLUMNS))
        for row in others:
            cells = []
            for key, _, _ in COLUMNS:
                base, mine = median_of(floor, key), median_of(row, key)
                paired = [a[key] / b[key] for a, b in zip(row.rounds, floor.rounds) if b[key] > 0]
                if base > 0 and paired:
                    cells.append("%.2fx (%.2fx)" % (mine / base, statistics.median(paired)))
                else:
                    cells.append("-")
            print("%-*s" % (width, row.label) + "".join("%-24s" % c for c in cells))

    # Each other binary or variant beside the row it varies, round by round: with
    # --together both met the same load, so the paired figures are the ones to judge by.
    variants = [(row, base) for row in measured for base in measured
                if row is not base and row.kind == base.kind and row.kind != "floor"
                and base.label == base.kind]
    if variants:
        print("\nbeside the row it varies, median [lowest..highest] of each round's own figure:"
              " CPU as a ratio, memory as a difference in KB")
        for row, base in variants:
            pairs = list(zip(row.rounds, base.rounds))
            cpu = [a["cpu"] / b["cpu"] for a, b in pairs if b["cpu"] > 0]
            cells = ["CPU %s" % spread(cpu, "%.3fx")] if cpu else []
            for key, title in (("pss", "Pss"), ("dirty", "priv. dirty"), ("hwm", "peak RSS")):
                cells.append("%s %s" % (title, spread([(a[key] - b[key]) * 1024 for a, b in pairs], "%+.0f")))
            print("%-*s vs %-*s %s" % (width, row.label, width, base.label, "; ".join(cells)))

    if floor is not None and floor.rounds:
        print("\nmemory goals, on the medians:")
        for row in others:
            verdicts = ["%s: %s" % (wording, "met" if holds(median_of(row, key), median_of(floor, key))
                                    else "NOT met")
                        for key, holds, wording in MEMORY_GOALS]
            print("%-*s" % (width, row.label) + "; ".join(verdicts))

    print("\nby thread, median over the rounds: CPU ms/min, wake-ups/s (threads seen)")
    for row in measured:
        names = sorted({n for r in row.rounds for n in r["by_thread"]})
        parts = []
        for name in names:
            entries = [r["by_thread"].get(name, (0.0, 0.0, 0)) for r in row.rounds]
            parts.append("%s %.1f, %.2f (%d)" % (
                name, statistics.median(e[0] for e in entries),
                statistics.median(e[1] for e in entries), max(e[2] for e in entries)))
        print("  %s: %s" % (row.label, "; ".join(parts)))
        unsampled = statistics.median(r["cpu"] - r["threads_cpu"] for r in row.rounds)
        print("  %s  process clock minus the threads sampled: %.1f ms/min" % (" " * len(row.label), unsampled))


def find_binary(build, *relatives):
    for relative in relatives:
        path = os.path.join(build, relative)
        if os.access(path, os.X_OK):
            return path
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"),
                        help="build directory holding voltrace and bench/idle/idle_floor")
    parser.add_argument("--voltrace", help="the voltrace binary (default: from --build)")
    parser.add_argument("--floor", help="the idle_floor binary (default: from --build)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=60.0, help="length of one measurement")
    parser.add_argument("--settle", type=float, default=5.0,
                        help="seconds between the window's appearance and the start of counting")
    parser.add_argument("--rows", default=",".join(ROW_KINDS),
                        help="which of %s to measure" % ",".join(ROW_KINDS))
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=BINARY",
                        help="measure another voltrace binary too, in rows named ROW@LABEL")
    parser.add_argument("--together", action="store_true",
                        help="run the rows of a round at the same time rather than in turn")
    parser.add_argument("--env-variant", action="append", default=[], metavar="LABEL:KEY=VALUE[,...]",
                        help="measure the voltrace rows again with these environment variables")
    options = parser.parse_args()

    voltrace = options.voltrace or find_binary(options.build, "linux/app/voltrace", "app/voltrace")
    floor_binary = options.floor or find_binary(options.build, "bench/idle/idle_floor")
    kinds = [k for k in options.rows.split(",") if k]
    for kind in kinds:
        if kind not in ROW_KINDS:
            parser.error("unknown row %r" % kind)
    if any(k != "floor" for k in kinds) and not voltrace:
        parser.error("no voltrace binary under %s: build it or give --voltrace" % options.build)
    if "floor" in kinds and not floor_binary:
        parser.error("no idle_floor under %s: build it or give --floor" % options.build)

    binaries = [("", voltrace)]
    for entry in options.also:
        label, _, path = entry.partition("=")
        binaries.append(("@" + label, os.path.abspath(path)))
    variants = [("", {})]
    for entry in options.env_variant:
        label, _, assignments = entry.partition(":")
        variants.append(("[%s]" % label, dict(a.split("=", 1) for a in assignments.split(","))))

    rows, floor = [], None
    for kind in kinds:
        if kind == "floor":
            floor = Row("floor", "floor", floor_binary)
            rows.append(floor)
            continue
        for suffix, binary in binaries:
            for variant, env in variants:
                rows.append(Row(kind, kind + suffix + variant, binary, env))
    if os.geteuid() != 0:
        for row in rows:
            if row.kind == "sysfs":
                row.skipped = "needs root to bind-mount a fake /sys/class/power_supply"
                print("%s: skipped, it %s" % (row.label, row.skipped), file=sys.stderr)

    print("voltrace: %s" % voltrace)
    for suffix, binary in binaries[1:]:
        print("voltrace%s: %s" % (suffix, binary))
    print("floor:    %s" % floor_binary)
    active = [r for r in rows if not r.skipped]
    for number in range(options.rounds):
        turn = number % len(active)
        order = active[turn:] + active[:turn]
        if options.together:
            with concurrent.futures.ProcessPoolExecutor(max_workers=len(order)) as pool:
                futures = [pool.submit(measure_once, row, options.seconds, options.settle)
                           for row in order]
                results = [future.result() for future in futures]
        else:
            results = (measure_once(row, options.seconds, options.settle) for row in order)
        for row, figures in zip(order, results):
            row.rounds.append(figures)
            print("round %d %-22s CPU %6.1f ms/min  X %6.1f ms/min  wake-ups %.2f/s  Pss %.2f MB"
                  "  private dirty %.2f MB  peak RSS %.1f MB"
                  % (number + 1, row.label, figures["cpu"], figures["x"], figures["wakeups"],
                     figures["pss"], figures["dirty"], figures["hwm"]), file=sys.stderr, flush=True)
    report(rows, floor, options.rounds, options.seconds)


if __name__ == "__main__":
    main()
