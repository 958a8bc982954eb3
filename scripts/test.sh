#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Voltrace with its tests and runs them all:
# the whole suite, the .deb made from that build and its checks, then the core again
# under AddressSanitizer and UBSan, then the Windows build under Wine.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
stage_started=$SECONDS
# Prints how long the stage that just ended took, and the time so far.
stage_done() {
    echo "== test.sh: $1 took $((SECONDS - stage_started)) s ($((SECONDS - started)) s in all)"
    stage_started=$SECONDS
}

"$here/scripts/install-deps.sh" test
stage_done "package installation"

jobs=$(nproc)

# The house style, as .clang-format states it.
git -C "$here" ls-files -z '*.cpp' '*.h' | (cd "$here" && xargs -0 clang-format --dry-run -Werror)
stage_done "format check"

build="$here/build-test"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
stage_done "Linux build"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
stage_done "Linux tests"

# The .deb of the build just tested, and what it installs.
"$here/scripts/check-package.sh" "$build"
stage_done "package check"

sanitized="$here/build-sanitize"
cmake -S "$here" -B "$sanitized" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOLTRACE_CORE_ONLY=ON \
    -DVOLTRACE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    >/dev/null
cmake --build "$sanitized" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$sanitized" --output-on-failure -j "$jobs" --timeout 300
stage_done "sanitizer build and core tests"

# The Windows stage: the mingw-w64 build and its tests under Wine.
"$here/scripts/test-windows.sh"
stage_done "Windows stage"
