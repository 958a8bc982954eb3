#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures what a program costs while it sits idle with its window visible: CPU time,
# peak resident memory (VmHWM) and voluntary context switches per second (all threads).
# It runs under a private Xvfb with an XEmbed tray host and UPower mocked on a private
# bus (the harness of the whole-program tests), so any tray program can be measured the
# same way.
#
#   bench/measure_idle.sh [SECONDS] [-- COMMAND ARGS...]
#
# Without a command it measures voltrace from $VOLTRACE_BINARY, or from build/shell/voltrace
# or build-test/shell/voltrace. Counting starts two seconds after the program starts.
# Goals for voltrace: under 25 ms of CPU a minute, under 35 MB, under 4 switches a second.
# bench/idle/idle_floor, a window that only blinks a 10x10 square, shows what any Qt program
# pays on the same machine; the machine is shared, so compare runs taken close together.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    seconds=$1
    shift
fi
if [ $# -gt 0 ] && [ "$1" = "--" ]; then
    shift
fi
if [ $# -eq 0 ]; then
    binary=${VOLTRACE_BINARY:-}
    for candidate in "$here/build/shell/voltrace" "$here/build-test/shell/voltrace"; do
        if [ -z "$binary" ] && [ -x "$candidate" ]; then
            binary=$candidate
        fi
    done
    if [ -z "$binary" ]; then
        echo "no voltrace binary: build it or set VOLTRACE_BINARY" >&2
        exit 1
    fi
    set -- "$binary"
fi

exec /usr/bin/python3 - "$here/tests/program" "$seconds" "$@" <<'PYTHON'
import os
import sys
import time

sys.path.insert(0, sys.argv[1])
from harness import Battery, Session  # noqa: E402

seconds = float(sys.argv[2])
command = sys.argv[3:]


def cpu_seconds(pid):
    # Run time of every thread in nanoseconds (schedstat), finer than the clock ticks
    # of /proc/PID/stat; threads that have ended count through the process's own line.
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def status_field(path, name):
    with open(path) as f:
        for line in f:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def thread_switches(pid):
    """Voluntary context switches by thread: {tid: (name, count)}."""
    threads = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                name = f.read().strip()
            threads[task] = (name, status_field("/proc/%d/task/%s/status" % (pid, task),
                                                "voluntary_ctxt_switches"))
        except OSError:
            pass  # a thread that has just ended
    return threads


with Session(binary=command[0], battery=Battery(percentage=57), tray_host=True,
             start_program=False) as session:
    program = session.start_program(command[1:])
    time.sleep(2)
    if program.poll() is not None:
        sys.exit("the program ended early:\n" + session.log("program"))
    pid = program.pid
    cpu0, threads0, t0 = cpu_seconds(pid), thread_switches(pid), time.monotonic()
    time.sleep(seconds)
    cpu1, threads1, t1 = cpu_seconds(pid), thread_switches(pid), time.monotonic()
    peak_kb = status_field("/proc/%d/status" % pid, "VmHWM")
    elapsed = t1 - t0
    by_thread = [(name, count - threads0.get(tid, (name, 0))[1])
                 for tid, (name, count) in threads1.items()]
    switches = sum(count for _, count in by_thread)

print("program:            %s" % " ".join(command))
print("measured for:       %.1f s (window visible, idle)" % elapsed)
print("CPU time:           %.1f ms (%.1f ms a minute)"
      % ((cpu1 - cpu0) * 1000, (cpu1 - cpu0) * 1000 * 60 / elapsed))
print("peak resident:      %.1f MB (VmHWM)" % (peak_kb / 1024))
print("voluntary switches: %d (%.2f a second)" % (switches, switches / elapsed))
print("  by thread:        " + ", ".join("%s %d" % entry for entry in by_thread))
PYTHON
