#!/usr/bin/env bash
# voltrace.exe as a user starts it, under Wine in an empty working directory, on a machine
# whose battery reads 60 % and discharging (a power-supply tree bind-mounted over
# /sys/class/power_supply, which Wine reads). Checks: the window titled as template 102,
# the icon docked in the tray host, the gauge and the LED on screen, Window > Hide, a
# right-click on the tray icon that opens no menu, the tray icon's double-click, a second
# start bringing the hidden window back and leaving, and Escape writing the 5768-byte data
# file with the discharge sample. Needs root (unshare -m)
# and the Wine environment of the Windows test stage (WINEPREFIX, DISPLAY, a tray host).
# Usage: program_test.sh VOLTRACE_EXE WINDOW_INPUT_EXE
set -euo pipefail

program=$1
window_input=$2
title="Tavelin Voltrace Version 1.14"

# shellcheck source=tests/windows/program/program_lib.sh
. "$(dirname "$0")/program_lib.sh"
mkdir "$work/run"

start_and_wait "$work/run"
icon=$(tray_icon)

# A few ticks, then the window on screen: the gauge's blue bar (flag 0 at 60 %) and a
# yellow LED (on battery).
sleep 3
geometry=$(xdotool getwindowgeometry --shell "$window") || fail "the window went away"
eval "$geometry"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$work/window.png"
colours=$(convert "$work/window.png" -depth 8 txt:- |
    awk '/#0000FF/ {blue++} /#FFFF80|#FFFFA6/ {led++} END {printf "%d %d", blue, led}')
read -r blue led <<<"$colours"
[ "$blue" -gt 100 ] || fail "no gauge bar on screen ($blue blue pixels)"
[ "$led" -gt 0 ] || fail "no yellow status light on screen"

# Window > Hide, then a double-click on the tray icon.
wine "$window_input" "$title" command 32777
wait_for 10 is_unmapped "$window" || fail "Hide left the window on screen"
# The icon has no menu: a right-click on it opens none and leaves the window hidden.
xdotool mousemove --window "$icon" 8 8 click 3
sleep 1
if wine "$window_input" "$title" menu-open; then
    fail "a right-click on the tray icon opened a menu"
fi
is_unmapped "$window" || fail "a right-click on the tray icon brought the window back"
xdotool mousemove --window "$icon" 8 8 click --repeat 2 --delay 80 1
wait_for 10 is_viewable "$window" || fail "the tray icon's double-click did not bring the window back"

# Hidden again, a second start brings it back and ends without a window of its own.
wine "$window_input" "$title" command 32777
wait_for 10 is_unmapped "$window" || fail "Hide left the window on screen"
(cd "$work/run" && timeout 30 wine "$program") || fail "the second start did not end by itself"
wait_for 10 is_viewable "$window" || fail "the second start did not bring the window back"
[ "$(xdotool search --onlyvisible --name "^${title}\$" | wc -l)" -eq 1 ] || fail "a second window was opened"
[ ! -e "$work/run/Voltrace.dat" ] || fail "the data file was written before the exit"

# Escape ends the program, which saves the store once.
wine "$window_input" "$title" escape
wait_for 15 ended || fail "Escape did not end the program"
collect_program
check_data_file "$work/run/Voltrace.dat"
echo "program_test: window, tray hide and restore, second start, ticks and the data file as expected"
