#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Voltrace and starts it in the current directory
# (its profiles are kept in Voltrace.dat there).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" run

build="$here/build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVOLTRACE_BUILD_TESTS=OFF -DVOLTRACE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target voltrace
exec "$build/linux/app/voltrace"
