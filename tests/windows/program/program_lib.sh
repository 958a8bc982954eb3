# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154
# Shared by the whole-program tests under Wine: sourced after $program (voltrace.exe) and
# $title (its window's title) are set. Makes $work (a private directory, removed at exit
# with the program of $app_pid ended), fail and the battery that Wine reads, and gives the
# helpers that start the program and find its windows.

test_name=$(basename "$0" .sh)
work=$(mktemp -d "/tmp/voltrace-wine-$test_name.XXXXXX")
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
    echo "$test_name: $*" >&2
    exit 1
}

# The battery: 60 % of 5 Ah, drawing 2 A (1:30 left), not on mains.
supply="$work/power_supply"
mkdir -p "$supply/BAT0" "$supply/AC"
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

# start_voltrace DIRECTORY: the program started in DIRECTORY, in the background, on that
# battery; $! is its process.
start_voltrace() {
    (cd "$1" && exec unshare -m sh -c \
        'mount --bind "$1" /sys/class/power_supply && exec wine "$2"' sh "$supply" "$program") &
}

# start_and_wait DIRECTORY [LOG]: the program started in DIRECTORY (its stderr in LOG),
# once its window ($window) and its tray icon are there.
start_and_wait() {
    icons_before=$(tray_icons)
    if [ $# -gt 1 ]; then
        start_voltrace "$1" 2>"$2"
    else
        start_voltrace "$1"
    fi
    app_pid=$!
    wait_for 60 main_window || fail "no window titled \"$title\""
    # shellcheck disable=SC2034  # the sourcing test's
    window=$(main_window)
    wait_for 15 tray_icon || fail "no icon in the tray host"
}
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# The program of $app_pid, once ended, collected.
collect_program() {
    wait "$app_pid" || true
    app_pid=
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

# check_data_file PATH: the 5768-byte data file of a run on that battery, with the
# discharge sample the run recorded; fail (the test's own) otherwise.
check_data_file() {
    local data=$1 size position state value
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
}
