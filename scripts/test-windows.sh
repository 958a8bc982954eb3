#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows stage of the test suite: builds Voltrace for Windows with mingw-w64 (the
# `windows` preset) and runs its tests under Wine, in a private Wine prefix inside the
# build directory, on an X server and tray host of its own. Every process it starts is
# ended when it finishes, also on failure. Prints the stage's wall time.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
"$here/scripts/install-deps.sh" test
started=$(date +%s)

jobs=$(nproc)
build="$here/build-windows"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
built=$(date +%s)

# The test preset names the same prefix and settings; exported here for wineboot,
# wineserver and the unprivileged runs.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export NO_AT_BRIDGE=1

xvfb_pid=
trayer_pid=
wineserver_started=
cleanup() {
    local status=$?
    if [ -n "$wineserver_started" ]; then
        wineserver -k 2>/dev/null || true
    fi
    for pid in $trayer_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    echo "test-windows: stage took $(($(date +%s) - started)) s"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# An X server of its own on a display number that it picks itself (-displayfd). Another
# server starting at the same moment may still win the number: then this one is
# started again until it answers on its own display.
display_file="$build/xvfb-display"
for _ in 1 2 3 4 5; do
    rm -f "$display_file"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -nolisten unix -nolock 3>"$display_file" \
        >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        if [ -s "$display_file" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if [ -s "$display_file" ]; then
        export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
        sleep 0.2
        if kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1; then
            break
        fi
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
done
if [ -z "$xvfb_pid" ]; then
    echo "test-windows: Xvfb did not start" >&2
    exit 1
fi

trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    >"$build/trayer.log" 2>&1 &
trayer_pid=$!
for _ in $(seq 100); do
    if xdotool search --classname trayer >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done
if ! xdotool search --classname trayer >/dev/null 2>&1; then
    echo "test-windows: the tray host did not start on $DISPLAY (see $build/trayer.log)" >&2
    exit 1
fi

# One wineserver for the whole stage, so that each test program starts quickly.
wineserver_started=1
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w  # the server that wineboot started, before one that stays
fi
# Wine's own fonts (fonts-wine) in the prefix's font folder, as a Windows installation has
# Tahoma and the others there: this Wine does not load them from its data folder.
fonts_dir="$WINEPREFIX/drive_c/windows/Fonts"
for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$fonts_dir/$(basename "$font")" ] || cp "$font" "$fonts_dir/"
done
wineserver -p
# Without a window manager, Wine's own management of windows saves seconds per hide.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

prepared=$(date +%s)

ctest --preset windows -j "$jobs"
echo "test-windows: build $((built - started)) s, X server and Wine prefix $((prepared - built)) s," \
    "tests $(($(date +%s) - prepared)) s"
