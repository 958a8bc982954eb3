#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Voltrace with its tests and runs them all:
# the whole suite, the .deb made from that build and its checks, then the core again
# under AddressSanitizer and UBSan, then the Windows build under Wine.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" test

jobs=$(nproc)

# The house style, as .clang-format states it.
git -C "$here" ls-files -z '*.cpp' '*.h' | (cd "$here" && xargs -0 clang-format --dry-run -Werror)

build="$here/build-test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

# The .deb of the build just tested, and what it installs.
"$here/scripts/check-package.sh" "$build"

sanitized="$here/build-sanitize"
cmake -S "$here" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLTRACE_CORE_ONLY=ON \
    -DVOLTRACE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    >/dev/null
cmake --build "$sanitized" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$sanitized" --output-on-failure -j "$jobs" --timeout 300

# The Windows stage: the mingw-w64 build and its tests under Wine.
"$here/scripts/test-windows.sh"
