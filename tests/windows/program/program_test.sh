#!/usr/bin/env bash
# voltrace.exe as a user starts it, under Wine in an empty working directory, on a machine
# whose battery reads 60 % and discharging (a power-supply tree bind-mounted over
# /sys/class/power_supply, which Wine reads). Checks: the window titled as template 102,
# the icon docked in the tray host, the gauge and the LED on screen, Window > Hide and the
# tray icon's double-click, a second start bringing the hidden window back and leaving, and
# Escape writing the 5768-byte data file with the discharge sample. Needs root (unshare -m)
# and the Wine environment of the Windows test stage (WINEPREFIX, DISPLAY, a tray host).
# Usage: program_test.sh VOLTRACE_EXE WINDOW_INPUT_EXE
set -euo pipefail

program=$1
window_input=$2
title="Tavelin Voltrace Version 1.14"

work=$(mktemp -d /tmp/voltrace-wine-program.XXXXXX)
app_pid=
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "program_test: $*" >&2
    exit 1
}

# The battery: 60 % of 5 Ah, drawing 2 A (1:30 left), not on mains.
supply="$work/power_supply"
mkdir -p "$supply/BAT0" "$supply/AC" "$work/run"
printf 'Battery\n' >"$supply/BAT0/type"
printf 'Discharging\n' >"$supply/BAT0/status"
printf '1\n' >"$supply/BAT0/present"
printf '60\n' >"$supply/BAT0/capacity"
printf '5000000\n' >"$supply/BAT0/charge_full"
printf '5000000\n' >"$supply/BAT0/charge_full_design"
printf '3000000\n' >"$supply/BAT0/charge_now"
printf '2000000\n' >"$supply/BAT0/current_now"
printf '12000000\n' >"$supply/BAT0/voltage_now"
printf 'Mains\n' >"$supply/AC/type"
printf '0\n' >"$supply/AC/online"

start_voltrace() {
    (cd "$work/run" && exec unshare -m sh -c \
        'mount --bind "$1" /sys/class/power_supply && exec wine "$2"' sh "$supply" "$program") &
}

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

map_state() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ {print $3}'; }
main_window() {
    # The one on screen: windows of an earlier run may still be on their way out.
    for id in $(xdotool search --name "^${title}\$" 2>/dev/null); do
        if [ "$(map_state "$id")" = IsViewable ]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
is_viewable() { [ "$(map_state "$1")" = IsViewable ]; }
is_unmapped() { [ "$(map_state "$1")" = IsUnMapped ]; }
parent_of() { xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id:/ {print $4}'; }
tray_icons() {
    # Wine's tray icons are small windows of explorer.exe; a docked one sits in a socket
    # window of the tray host's panel.
    local panel
    panel=$(xdotool search --name '^panel$' 2>/dev/null | head -n 1) || return 0
    [ -n "$panel" ] || return 0
    panel=$(printf '0x%x' "$panel")
    for id in $(xdotool search --classname explorer.exe 2>/dev/null); do
        local socket
        socket=$(parent_of "$id")
        if [ -n "$socket" ] && [ "$(parent_of "$socket")" = "$panel" ] && is_viewable "$id"; then
            echo "$id"
        fi
    done
}
# The icon that was not docked before this run (one of a program that died may linger).
tray_icon() {
    local id
    for id in $(tray_icons); do
        if ! grep -qx "$id" <<<"$icons_before"; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

icons_before=$(tray_icons)
start_voltrace
app_pid=$!
wait_for 60 main_window || fail "no window titled \"$title\""
window=$(main_window)
wait_for 15 tray_icon || fail "no icon in the tray host"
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
wait_for 15 sh -c "! kill -0 $app_pid" || fail "Escape did not end the program"
wait "$app_pid" || true
app_pid=
data="$work/run/Voltrace.dat"
[ -f "$data" ] || fail "no data file at exit"
size=$(stat -c %s "$data")
[ "$size" -eq 5768 ] || fail "the data file has $size bytes, not 5768"
# The write positions of both curves close the file; the discharge curve's last sample
# is 40 (100 - 60), measured in this run.
read -r _ position <<<"$(od -A n -t d4 -j 5760 -N 8 "$data")"
[ "$position" -gt 0 ] || fail "no discharge sample was recorded"
state=$(od -A n -t d4 -j $((3840 + 960 + (position - 1) * 4)) -N 4 "$data" | tr -d ' ')
value=$(od -A n -t f8 -j $((1920 + (position - 1) * 8)) -N 8 "$data" | tr -d ' ')
[ "$state" -eq 4 ] || fail "the last discharge sample has state $state, not 4"
[ "$value" = 40 ] || fail "the last discharge sample is $value, not 40"
echo "program_test: window, tray hide and restore, second start, ticks and the data file as expected"
