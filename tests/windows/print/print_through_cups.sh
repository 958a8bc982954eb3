#!/usr/bin/env bash
# Prints the Windows program's main window through Wine's print dialog onto a cups-pdf
# queue of a private print server, then checks the page: one page, the window's texts as
# text, the plot as vector drawing in its printing colours. Needs root (cups-pdf runs only
# as root) and the Wine environment of the Windows test stage (WINEPREFIX, DISPLAY).
# Usage: print_through_cups.sh TEST_PROGRAM
set -euo pipefail

program=$1
for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/lib/cups/backend/cups-pdf pdfinfo pdftotext pdftoppm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "print_through_cups: $tool is missing (packages cups, printer-driver-cups-pdf, poppler-utils)" >&2
        exit 1
    fi
done

base=$(mktemp -d /tmp/voltrace-wine-print.XXXXXX)
queue="voltrace-wine-print-$$"
cupsd_pid=
cleanup() {
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null || true
        wait "$cupsd_pid" 2>/dev/null || true
    fi
    rm -f "/etc/cups/cups-pdf-$queue.conf"
    rm -rf "$base"
}
trap cleanup EXIT

chmod 755 "$base"
for d in etc spool tmp cache state log out; do mkdir -p "$base/$d"; done
chmod 1777 "$base/tmp"
chmod 777 "$base/out"
cat >"$base/etc/cupsd.conf" <<CONF
Listen $base/cups.sock
LogLevel info
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$base/etc/cups-files.conf" <<CONF
ServerRoot $base/etc
RequestRoot $base/spool
TempDir $base/tmp
CacheDir $base/cache
StateDir $base/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $base/log/access_log
ErrorLog $base/log/error_log
PageLog $base/log/page_log
FileDevice No
CONF
printf 'Out %s/out\nLog %s/log\nAnonDirName %s/out\n' "$base" "$base" "$base" >"/etc/cups/cups-pdf-$queue.conf"

/usr/sbin/cupsd -f -c "$base/etc/cupsd.conf" -s "$base/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 100); do
    [ -S "$base/cups.sock" ] && break
    sleep 0.1
done
/usr/sbin/lpadmin -h "$base/cups.sock" -p "$queue" -E -v "cups-pdf:/$queue" \
    -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
/usr/sbin/lpadmin -h "$base/cups.sock" -d "$queue"

# Wine takes the print server's queues as its printers.
export CUPS_SERVER="$base/cups.sock"
export VOLTRACE_PRINT_OUT="Z:${base//\//\\}\\out"
wine "$program" --gtest_filter='PrintDialogTest.*'

fail() {
    echo "print_through_cups: $*" >&2
    exit 1
}
# The program is done once it has handed the job over, and Ghostscript writes the file
# in place: the page is there once poppler can read it whole.
pdf=
for _ in $(seq 600); do
    pdf=$(ls "$base"/out/*.pdf 2>/dev/null | head -n 1)
    [ -n "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1 && break
    pdf=
    sleep 0.1
done
[ -n "$pdf" ] || fail "the queue wrote no whole page within a minute"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" = 1 ] || fail "the job has $pages pages, not 1"
text=$(pdftotext -layout "$pdf" -)
for expected in "Tavelin Voltrace Version 1.14" "Time in Hours" "Battery Life Remaining:" "Keep Awake:" "60%" "Plot"; do
    grep -qF "$expected" <<<"$text" || fail "the page lacks the text \"$expected\""
done
# The plot and the gauge are vector drawing: the page's only images are the small
# bitmaps (status light, tick marks, icon).
if pdfimages -list "$pdf" | awk 'NR > 2 && ($4 > 64 || $5 > 64) {found = 1} END {exit !found}'; then
    fail "the page has a large raster image"
fi
# In printing colours: no pixel of the plot's screen background; the gauge's blue bar is there.
pdftoppm -r 50 -png -singlefile "$pdf" "$base/page"
counts=$(convert "$base/page.png" -depth 8 txt:- |
    awk '/#5080B0/ {screen++} /#0000FF/ {blue++} END {printf "%d %d", screen, blue}')
read -r screen blue <<<"$counts"
[ "$screen" -eq 0 ] || fail "$screen pixels in the plot's screen background"
[ "$blue" -gt 0 ] || fail "no pixel of the gauge's blue bar"
echo "print_through_cups: one page with the window's texts, vector plot in printing colours"
