#!/usr/bin/python3
"""What voltrace's windowless modes cost beside the tools a status bar would run instead.

Two measurements, each against a mocked UPower (python3-dbusmock's upower template on a
private system bus, the harness of the whole-program tests) and against a fake
power_supply tree with no UPower on the bus:

  oneshot  the wall time of one run, from its start to its end, of
             upower    `upower -i /org/freedesktop/UPower/devices/DisplayDevice`
                       against the mocked UPower: the reference
             status    `voltrace --status`, json `voltrace --json`, with UPower (@upower)
                       and on the tree (@sysfs)
             version   `voltrace --version`: the program's start alone, no reading
           in interleaved rounds: each round runs every row once, in an order that turns
           with each round, so that a load that drifts falls on every row alike. It
           prints each row's median, 10th and 90th percentile, and the median's ratio to
           upower's (goal for status and json: at most 2.5).
  watch    `voltrace --watch` with UPower and an unchanging battery (@upower) and on the
           tree (@sysfs), beside i3status at a one-second interval with one battery module
           reading the same tree, all running at the same time, each writing to a pipe
           that the benchmark drains. Per row: CPU time (the process CPU clock, threads
           included) and wake-ups (voluntary context switches of all threads) over the
           window; the ratio of each row's CPU to i3status's (goal for watch@upower: at
           most 0.1 wake-ups a second and at most 0.3x i3status's CPU).

The fake tree is bind-mounted over /sys/class/power_supply in a mount namespace of the
benchmark's own (`unshare -m`, so this needs root), which every program it starts shares:
the @upower rows read UPower there, the @sysfs rows and i3status read the tree. Without
root the @sysfs and i3status rows are skipped with a message.

Needs the Debian packages upower and i3status (apt-get install upower i3status) besides
what the whole-program tests need. A benchmark, not a test: nothing here runs under ctest
and nothing asserts a time.

  bench/status/measure_status.py --build BUILD_DIR                 # both measurements
  bench/status/measure_status.py --build B oneshot --rounds 100
  bench/status/measure_status.py --build B watch --seconds 60 --rounds 2
  bench/status/measure_status.py --build B --also before=/path/to/old/voltrace
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tests", "linux", "program"))
sys.path.insert(0, os.path.join(SOURCE, "bench", "idle"))
from harness import UPOWER_DISPLAY_DEVICE, Battery, Session  # noqa: E402
from measure_idle import (FAKE_SUPPLIES, find_binary, process_cpu_seconds,  # noqa: E402
                          recorded_data_file, thread_snapshot, write_fake_tree)

POWER_SUPPLY = "/sys/class/power_supply"
IN_NAMESPACE = "VOLTRACE_BENCH_TREE"  # set once the benchmark runs over its fake tree
ONESHOT_GOAL = 2.5
WATCH_WAKEUP_GOAL = 0.1
WATCH_CPU_GOAL = 0.3

I3STATUS_CONFIG = """general {
    output_format = "none"
    interval = 1
}
order += "battery 0"
battery 0 {
    format = "%status %percentage %remaining"
}
"""


def write_tree(root):
    """The idle benchmark's fake battery, with the uevent file that i3status reads."""
    write_fake_tree(root)
    with open(os.path.join(root, "BAT0", "uevent"), "w") as f:
        for name, value in FAKE_SUPPLIES["BAT0"].items():
            f.write("POWER_SUPPLY_%s=%s\n" % (name.upper(), value))


def sessions(tmp):
    """One session with the mocked UPower and one without; both start no program."""
    data = recorded_data_file()
    return (Session(binary="/bin/true", battery=Battery(percentage=57), start_program=False,
                    data=data),
            Session(binary="/bin/true", start_program=False, upower=False, data=data))


def program_env(session):
    env = dict(session.env)
    env.pop("DISPLAY", None)
    return env


# ----- one-shot runs

def time_run(args, env, cwd):
    started = time.perf_counter()
    result = subprocess.run(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - started
    if result.returncode != 0:
        raise RuntimeError("%s ended with %d" % (" ".join(args), result.returncode))
    return elapsed * 1000


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def oneshot(binaries, rounds, with_tree):
    with tempfile.TemporaryDirectory(prefix="voltrace-status-") as tmp:
        upower_session, tree_session = sessions(tmp)
        with upower_session as upower, tree_session as tree:
            rows = [("upower", ["upower", "-i", UPOWER_DISPLAY_DEVICE], upower)]
            for label, binary in binaries:
                rows.append(("version" + label, [binary, "--version"], upower))
                for mode in ("status", "json"):
                    rows.append((mode + "@upower" + label, [binary, "--" + mode], upower))
                    if with_tree:
                        rows.append((mode + "@sysfs" + label, [binary, "--" + mode], tree))
            times = {name: [] for name, _, _ in rows}
            # One run each first, to warm the caches and to show what each row reads.
            for name, args, session in rows:
                shown = subprocess.run(args, env=program_env(session), cwd=session.workdir,
                                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
                first = (shown.stdout.strip().splitlines() or [""])[0]
                print("%-24s %s" % (name, first if len(first) < 100 else first[:97] + "..."))
            for number in range(rounds):
                turn = number % len(rows)
                for name, args, session in rows[turn:] + rows[:turn]:
                    times[name].append(time_run(args, program_env(session), session.workdir))
    reference = statistics.median(times["upower"])
    print("\none-shot wall time, %d interleaved rounds (ms)" % rounds)
    print("%-24s %8s %8s %8s %10s  %s" % ("row", "median", "p10", "p90", "x upower", "goal"))
    for name, _, _ in rows:
        median = statistics.median(times[name])
        ratio = median / reference
        goal = ""
        if name.startswith(("status", "json")):
            goal = "met" if ratio <= ONESHOT_GOAL else "NOT met"
            goal += " (<= %.1fx)" % ONESHOT_GOAL
        print("%-24s %8.2f %8.2f %8.2f %10.2f  %s" % (name, median, percentile(times[name], 0.1),
                                                       percentile(times[name], 0.9), ratio, goal))


# ----- --watch and i3status

class Drain(threading.Thread):
    """Reads a process's output as a status bar does, so that its writes never block."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.lines = 0

    def run(self):
        for _ in self.stream:
            self.lines += 1


def start_watched(args, env, cwd):
    process = subprocess.Popen(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    drain = Drain(process.stdout)
    drain.start()
    return process, drain


def totals(pid):
    threads = thread_snapshot(pid)
    return process_cpu_seconds(pid), sum(t[2] for t in threads.values())


def watch_round(binaries, seconds, settle, with_tree, tmp):
    config = os.path.join(tmp, "i3status.conf")
    with open(config, "w") as f:
        f.write(I3STATUS_CONFIG)
    upower_session, tree_session = sessions(tmp)
    with upower_session as upower, tree_session as tree:
        starts = []
        for label, binary in binaries:
            starts.append(("watch@upower" + label, [binary, "--watch"], upower))
            if with_tree:
                starts.append(("watch@sysfs" + label, [binary, "--watch"], tree))
        if with_tree:
            starts.append(("i3status", ["i3status", "-c", config], tree))
        running = []
        try:
            for name, args, session in starts:
                running.append((name,) + start_watched(args, program_env(session), session.workdir))
            time.sleep(settle)
            before = {name: totals(p.pid) for name, p, _ in running}
            lines_before = {name: d.lines for name, _, d in running}
            started = time.monotonic()
            time.sleep(seconds)
            elapsed = time.monotonic() - started
            figures = {}
            for name, process, drain in running:
                if process.poll() is not None:
                    raise RuntimeError("%s ended while it was measured" % name)
                cpu, wakeups = totals(process.pid)
                figures[name] = {
                    "cpu": (cpu - before[name][0]) * 1000 * 60 / elapsed,
                    "wakeups": (wakeups - before[name][1]) / elapsed,
                    "lines": drain.lines - lines_before[name],
                }
            return figures
        finally:
            for _, process, _ in running:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def watch(binaries, rounds, seconds, settle, with_tree):
    results = {}
    for number in range(rounds):
        with tempfile.TemporaryDirectory(prefix="voltrace-watch-") as tmp:
            for name, figures in watch_round(binaries, seconds, settle, with_tree, tmp).items():
                results.setdefault(name, []).append(figures)
                print("round %d %-22s CPU %7.2f ms/min  wake-ups %.2f/s  lines %d"
                      % (number + 1, name, figures["cpu"], figures["wakeups"], figures["lines"]),
                      file=sys.stderr, flush=True)
    reference = statistics.median(f["cpu"] for f in results["i3status"]) if "i3status" in results \
        else None
    print("\n--watch beside i3status, %d round(s) of %.0f s, all rows at the same time"
          % (rounds, seconds))
    print("%-24s %12s %12s %12s  %s" % ("row", "CPU ms/min", "wake-ups/s", "x i3status", "goal"))
    for name, figures in results.items():
        cpu = statistics.median(f["cpu"] for f in figures)
        wakeups = statistics.median(f["wakeups"] for f in figures)
        ratio = "%12.3f" % (cpu / reference) if reference else "%12s" % "-"
        goal = ""
        if name.startswith("watch@upower"):
            met = wakeups <= WATCH_WAKEUP_GOAL and (reference is None or cpu / reference <= WATCH_CPU_GOAL)
            goal = ("met" if met else "NOT met") + " (<= %.1f/s, <= %.1fx)" % (WATCH_WAKEUP_GOAL,
                                                                          WATCH_CPU_GOAL)
        print("%-24s %12.2f %12.2f %s  %s" % (name, cpu, wakeups, ratio, goal))


# ----- the namespace with the fake tree

def run_over_tree(argv):
    """Runs this benchmark again in a mount namespace of its own with the fake tree over
    the machine's power_supply; returns its exit code, or None where that cannot be done."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return None
    tmp = tempfile.mkdtemp(prefix="voltrace-bench-tree-")
    try:
        tree = os.path.join(tmp, "power_supply")
        write_tree(tree)
        env = dict(os.environ, **{IN_NAMESPACE: tree})
        return subprocess.call(
            ["unshare", "-m", "--propagation", "private", "sh", "-c",
             'mount --bind "$0" %s && exec "$@"' % POWER_SUPPLY, tree, sys.executable, os.path.abspath(__file__), *argv],
            env=env)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("what", nargs="?", choices=("oneshot", "watch", "both"), default="both")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"),
                        help="build directory holding linux/app/voltrace")
    parser.add_argument("--voltrace", help="the voltrace binary (default: from --build)")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=BINARY",
                        help="measure another voltrace binary too, in rows named ROW@LABEL")
    parser.add_argument("--rounds", type=int, help="one-shot: 50 rounds; watch: 1 round")
    parser.add_argument("--seconds", type=float, default=60.0, help="watch: length of a round")
    parser.add_argument("--settle", type=float, default=5.0,
                        help="watch: seconds after the start before counting")
    options = parser.parse_args()

    with_tree = IN_NAMESPACE in os.environ
    if not with_tree:
        code = run_over_tree(sys.argv[1:])
        if code is not None:
            return code
        print("not root: the @sysfs and i3status rows are skipped", file=sys.stderr)
    for tool in ("upower", "i3status"):
        if not shutil.which(tool):
            parser.error("%s is not installed (apt-get install %s)" % (tool, tool))

    voltrace = options.voltrace or find_binary(options.build, "linux/app/voltrace")
    if not voltrace:
        parser.error("no voltrace under %s: build it or give --voltrace" % options.build)
    binaries = [("", os.path.abspath(voltrace))]
    for entry in options.also:
        label, _, path = entry.partition("=")
        binaries.append(("@" + label, os.path.abspath(path)))
    for label, binary in binaries:
        print("voltrace%s: %s" % (label, binary))
    if options.what in ("oneshot", "both"):
        oneshot(binaries, options.rounds or 50, with_tree)
    if options.what in ("watch", "both"):
        watch(binaries, options.rounds or 1, options.seconds, options.settle, with_tree)
    return 0


if __name__ == "__main__":
    sys.exit(main())
