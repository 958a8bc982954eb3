#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows test program under Wine as an unprivileged user, as root's stand-in:
#   run-unprivileged.sh PROGRAM.exe [ARGUMENTS...]
# Wine run by root opens read-only files for writing, so the cases about files the
# user may not write must run as someone else. This copies the program into a private
# directory owned by the user nobody, gives nobody a Wine prefix of its own there, and
# puts there a data file that belongs to root (readable, not writable for nobody) in a
# folder that nobody owns, so that only the save's own check keeps the rename from
# replacing it; its Windows path is in VOLTRACE_FOREIGN_DATA_FILE. Then it runs the
# program as nobody and removes everything again. Needs root.
set -euo pipefail

program=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ "$(id -u)" -ne 0 ]; then
    echo "run-unprivileged.sh: must run as root, to act as another user" >&2
    exit 1
fi

user=nobody
group=$(id -gn "$user")
private=$(mktemp -d)
foreign="$private/foreign/Voltrace.dat"
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --reset-env
         env HOME="$private" WINEPREFIX="$private/prefix" WINEDEBUG="$WINEDEBUG"
         WINEDLLOVERRIDES="$WINEDLLOVERRIDES" PATH="$PATH"
         VOLTRACE_FOREIGN_DATA_FILE="Z:${foreign//\//\\}")
cleanup() {
    "${as_user[@]}" wineserver -k 2>/dev/null || true
    rm -rf "$private"
}
trap cleanup EXIT

cp "$program" "$private/"
mkdir "$private/foreign"
chown -R "$user:$group" "$private"
chmod 700 "$private"
head -c 5768 /dev/zero >"$foreign"  # root's, mode 0644: readable, not writable
chmod 0644 "$foreign"
"${as_user[@]}" wineboot -i >/dev/null 2>&1
cd "$private"
"${as_user[@]}" wine "$private/$(basename "$program")" "$@"
