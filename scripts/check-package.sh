#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Packages an existing build as a .deb and checks what it installs:
#   scripts/check-package.sh [BUILD_DIR]     (default: build-test)
# The build is packaged as it stands (nothing is compiled again); CPack strips the files
# as it packages them. Then: a stripped `cmake --install` into a scratch root must give
# the package's files; lintian must report no error; the desktop entries and the metainfo
# that the package installs must validate; the package's file list must be the expected one.
# Each stage prints its time.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build-test}" && pwd)
expected="$here/linux/packaging/expected-package-files.txt"
app_id=io.github.voltrace.Voltrace

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

stage() {
    stage_name=$1
    stage_start=$EPOCHREALTIME
    echo "== package check: $stage_name"
}
stage_done() {
    awk -v name="$stage_name" -v start="$stage_start" -v end="$EPOCHREALTIME" \
        'BEGIN { printf "== package check: %s took %.1f s\n", name, end - start }'
}

stage "cpack"
rm -rf "$build/package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/package" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    exit 1
}
debs=("$build"/package/voltrace_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "expected one .deb in $build/package" >&2; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Depends Recommends
stage_done

stage "cmake --install --strip"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr --strip >/dev/null
binary="$scratch/root/usr/bin/voltrace"
if readelf -S "$binary" | grep -Eq '\.(symtab|debug_info)'; then
    echo "cmake --install --strip left symbols or debug information in usr/bin/voltrace" >&2
    exit 1
fi
dpkg-deb -x "$deb" "$scratch/deb"
(cd "$scratch/root" && find . -mindepth 1 | sort) >"$scratch/installed.txt"
(cd "$scratch/deb" && find . -mindepth 1 | sort) >"$scratch/packaged.txt"
if ! diff -u "$scratch/installed.txt" "$scratch/packaged.txt"; then
    echo "cmake --install and the .deb install different files" >&2
    exit 1
fi
echo "usr/bin/voltrace stripped: $(stat -c %s "$binary") bytes (build: $(stat -c %s "$build/linux/app/voltrace") bytes)"
# The program finds its print module by a path relative to its own folder.
module_dir=$(strings -a -e l "$binary" | grep -m1 -E '^\.\./lib/.*voltrace$' || true)
if [ -z "$module_dir" ] || [ ! -f "$scratch/root/usr/bin/$module_dir/voltrace-print.so" ]; then
    echo "usr/bin/voltrace looks for its print module at usr/bin/${module_dir:-?}, where none is installed" >&2
    exit 1
fi
echo "print module: usr/bin/$module_dir/voltrace-print.so"
stage_done

stage "lintian"
# Tags down to the informational ones are shown; only errors fail.
status=0
lintian --display-info --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$scratch/lintian.log" || true
if [ "$status" -ne 0 ]; then
    echo "lintian reported errors" >&2
    exit 1
fi
echo "lintian: $(grep -c '^E: ' "$scratch/lintian.log" || true) errors, $(grep -c '^W: ' "$scratch/lintian.log" || true) warnings"
stage_done

stage "desktop-file-validate"
desktop-file-validate "$scratch/deb/usr/share/applications/$app_id.desktop"
desktop-file-validate "$scratch/deb/usr/share/voltrace/autostart/$app_id.desktop"
echo "both desktop entries valid"
stage_done

stage "appstreamcli validate"
appstreamcli validate --no-net "$scratch/deb/usr/share/metainfo/$app_id.metainfo.xml"
# The installed tree as a whole: the metainfo's launchable must be the installed entry.
appstreamcli validate-tree --no-net "$scratch/deb"
stage_done

stage "file list"
# Mode, owner and path of each entry; sizes and dates change from build to build.
dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' | sort -k3 >"$scratch/contents.txt"
if ! diff -u <(grep -v '^#' "$expected" | sort -k3) "$scratch/contents.txt"; then
    echo "the package's files differ from $expected" >&2
    exit 1
fi
# Each hicolor bitmap has the size its folder names (a PNG's width and height are the two
# big-endian 32-bit words after its signature and the header chunk's length and type).
for png in "$scratch"/deb/usr/share/icons/hicolor/*x*/apps/"$app_id".png; do
    folder=$(basename "$(dirname "$(dirname "$png")")")
    read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    if [ "${width}x${height}" != "$folder" ]; then
        echo "icon in $folder is ${width}x${height}" >&2
        exit 1
    fi
done
echo "$(grep -c '^-' "$scratch/contents.txt") files as expected, icons at their sizes"
stage_done
