#!/usr/bin/env bash
# Saves of voltrace.exe as a user meets them, under Wine on the battery of program_lib.sh:
# - leftovers of killed saves, more of them than a save has tries and under every process
#   id that Wine gives out early, are removed at start (names of other files stay), and the
#   exit-time save writes the new bytes and leaves no temporary file;
# - a second start leaves the running program's files alone;
# - a message loop ended by a quit message, without Escape, Close or the session's end,
#   still leaves the recording saved;
# - an exit-time save that fails (the working directory moved away while the program runs)
#   is told on the debugger output with the system's reason and by a balloon from the tray
#   icon, and the program then ends by itself.
# Needs root (unshare -m) and the Wine environment of the Windows test stage (WINEPREFIX,
# DISPLAY, a tray host).
# Usage: save_test.sh VOLTRACE_EXE WINDOW_INPUT_EXE
set -euo pipefail

program=$1
window_input=$2
title="Tavelin Voltrace Version 1.14"
# Wine writes the debugger output to stderr on its exception channel.
export WINEDEBUG=-all,warn+seh

# shellcheck source=tests/windows/program/program_lib.sh
. "$(dirname "$0")/program_lib.sh"

off_screen() { ! is_viewable "$1"; }  # hidden or gone
# The explorer.exe windows on screen that are not tray icons (a balloon is one).
shown_popups() {
    local icons id
    icons=$(tray_icons)
    for id in $(xdotool search --classname explorer.exe 2>/dev/null); do
        if is_viewable "$id" && ! grep -qx "$id" <<<"$icons"; then
            echo "$id"
        fi
    done
}
# A new one wider than the icon's tooltip: the balloon, with its title and its text.
new_balloon() {
    local id WIDTH
    for id in $(shown_popups); do
        if ! grep -qx "$id" <<<"$popups_before"; then
            eval "$(xdotool getwindowgeometry --shell "$id" | grep '^WIDTH=')"
            if [ "$WIDTH" -gt 200 ]; then
                echo "$id"
                return 0
            fi
        fi
    done
    return 1
}
names_in() { (cd "$1" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' '); }

# The pointer away from the tray, where it would show the icon's tooltip.
xdotool mousemove 0 400

# Leftovers, and files that only look like them.
run="$work/run"
mkdir "$run"
head -c 5768 /dev/zero >"$run/Voltrace.dat"
(cd "$run" && touch Voltrace.dat.tmp.{4..512..4}.{0..15} Voltrace.dat.tmp.1.123456789012345678)
touch "$run/Voltrace.dat.tmp.notes" "$run/Other.dat.tmp.32.0"
mkdir "$run/Voltrace.dat.tmp.9.9"
kept="Other.dat.tmp.32.0 Voltrace.dat Voltrace.dat.tmp.9.9 Voltrace.dat.tmp.notes "

start_and_wait "$run" "$work/run.log"
[ "$(names_in "$run")" = "$kept" ] || fail "left at start: $(names_in "$run" | head -c 300)"

# A second start finds the program running and touches nothing of its files.
touch "$run/Voltrace.dat.tmp.4.1"
(cd "$run" && timeout 30 wine "$program" 2>/dev/null) || fail "the second start did not end by itself"
[ -f "$run/Voltrace.dat.tmp.4.1" ] || fail "the second start removed a file of the running program's pattern"
rm "$run/Voltrace.dat.tmp.4.1"

sleep 2  # a few ticks: the discharge sample
wine "$window_input" "$title" escape
wait_for 15 ended || fail "Escape did not end the program"
collect_program
check_data_file "$run/Voltrace.dat"
[ "$(names_in "$run")" = "$kept" ] || fail "left after the save: $(names_in "$run")"
! grep -q 'voltrace: ' "$work/run.log" || fail "a save that worked was told as failed: $(grep 'voltrace: ' "$work/run.log")"

# A quit message ends the window's loop without the window's own exit path: the program's
# start makes the exit-time save after it.
run="$work/quit"
mkdir "$run"
start_and_wait "$run" "$work/quit.log"
sleep 2  # a few ticks: the discharge sample
wine "$window_input" "$title" quit || fail "the quit message could not be posted"
wait_for 15 ended || fail "the quit message did not end the program"
collect_program
check_data_file "$run/Voltrace.dat"
[ "$(names_in "$run")" = "Voltrace.dat " ] || fail "left after the quit: $(names_in "$run")"

# The exit-time save fails: the working directory, and the data file's path with it, is gone.
run="$work/failing"
mkdir "$run"
start_and_wait "$run" "$work/failing.log"
mv "$run" "$work/moved"
popups_before=$(shown_popups)
wine "$window_input" "$title" escape
wait_for 10 off_screen "$window" || fail "the window stayed on screen after Escape"
wait_for 10 new_balloon || fail "no balloon was shown"
wait_for 30 ended || fail "the program did not end after its balloon"
collect_program
told=$(grep -o 'OutputDebugStringA "voltrace: .*' "$work/failing.log" | head -n 1) ||
    fail "nothing on the debugger output: $(tail -n 5 "$work/failing.log")"
line='failing\\\\Voltrace\.dat cannot be written: (.+) The recording could not be saved\.\\n"$'
[[ $told =~ $line ]] || fail "the debugger output does not say the save failed: $told"
reason=${BASH_REMATCH[1]}
[[ $reason =~ ^[A-Z].*\.$ && ! $reason =~ ^error\ [0-9]+$ ]] || fail "no reason from the system: $reason"
[ "$(grep -c 'OutputDebugStringA "voltrace: ' "$work/failing.log")" -eq 1 ] || fail "the failure was told more than once"
[ -z "$(names_in "$work/moved")" ] || fail "the failed save left $(names_in "$work/moved")"
echo "save_test: leftovers removed, the new bytes saved, a second start harmless, a quit saved, the failed save told ($reason)"
