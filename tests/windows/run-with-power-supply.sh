#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows test program under Wine with /sys/class/power_supply replaced by an
# empty directory of its own, marked with the file voltrace-fake-power-supply, which
# the program fills with supplies through Wine's drive Z: (the root of the file system).
#   run-with-power-supply.sh PROGRAM.exe [ARGUMENTS...]
# The replacement is a bind mount in a mount namespace of the program's own, so the
# machine's tree is untouched; that needs root. Wine's server opens files for the
# program, so the program runs on a copy of the Wine prefix ($WINEPREFIX) whose server
# starts and ends inside the namespace.
set -euo pipefail

program=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
mkdir "$private/power_supply"
touch "$private/power_supply/voltrace-fake-power-supply"
if [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/system.reg" ]; then
    cp -a "$WINEPREFIX" "$private/prefix"
fi
export WINEPREFIX="$private/prefix"

unshare --mount --propagation private sh -c '
    mount --bind "$1/power_supply" /sys/class/power_supply || exit 1
    shift
    status=0
    wine "$@" || status=$?
    wineserver -k 2>/dev/null
    exit $status' sh "$private" "$program" "$@"
