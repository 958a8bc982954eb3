#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Voltrace with its tests and runs them all:
# the whole suite, the .deb made from that build and its checks, then the core again
# under AddressSanitizer and UBSan, the program and its unit tests built with Clang,
# the threaded platform tests under ThreadSanitizer, the data file's fuzz target over
# its corpus, then the Windows build under Wine. Both compilers treat warnings as errors.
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
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" -j "$jobs"
stage_done "Linux build"

# The house style that clang-format cannot state (.clang-tidy: braces on every body, one
# style for enumerators), over every file of the core, the Linux program, the tests and
# the benchmarks as that build compiles them. It needs only the build's compile commands,
# so it runs at the lowest priority beside the Linux tests, which mostly wait on the
# services they start, and is waited for after them.
nice -n 19 run-clang-tidy-14 -p "$build" -j "$jobs" -quiet \
    -header-filter="^$here/(core|linux|res|tests|bench)/" "^$here/(core|linux|res|tests|bench)/" \
    >"$build/style-check.log" 2>&1 &
style_check=$!
trap 'kill "$style_check" 2>/dev/null || true' EXIT
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
stage_done "Linux tests"
wait "$style_check" \
    || { grep -A3 'error:' "$build/style-check.log" || tail -n 40 "$build/style-check.log"; exit 1; }
trap - EXIT
stage_done "style check, after the Linux tests"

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

# The second compiler: the program and its tests with Clang (the benchmarks left out),
# and every test but the whole-program ones, which the first build has run.
clang_build="$here/build-clang"
cmake -S "$here" -B "$clang_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DVOLTRACE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$clang_build" -j "$jobs"
stage_done "Clang build"
ctest --test-dir "$clang_build" --output-on-failure -j "$jobs" --timeout 300 -E '^program\.'
stage_done "Clang unit tests"

# The platform tests that read on a worker thread, under ThreadSanitizer.
tsan="$here/build-tsan"
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DVOLTRACE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" >/dev/null
cmake --build "$tsan" -j "$jobs" --target voltrace_platform_unit_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$tsan" --output-on-failure -j "$jobs" --timeout 300 -R '^platform\.'
stage_done "ThreadSanitizer build and platform tests"

# The data file's load and a few ticks on it under libFuzzer, with AddressSanitizer and
# UBSan, for a fixed number of runs from the checked-in corpus. New inputs go to a
# scratch folder, never into the corpus; a failing input is left in the build folder.
# The longest input is a data file and 64 ticks of two bytes.
fuzz="$here/build-fuzz"
cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DVOLTRACE_CORE_ONLY=ON -DVOLTRACE_BUILD_TESTS=OFF \
    -DVOLTRACE_BUILD_BENCHMARKS=OFF -DVOLTRACE_BUILD_FUZZERS=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    >/dev/null
cmake --build "$fuzz" -j "$jobs" --target voltrace_data_file_fuzz
rm -rf "$fuzz/found"
mkdir "$fuzz/found"
"$fuzz/tests/fuzz/voltrace_data_file_fuzz" -runs=20000 -seed=1 -max_len=5896 -print_final_stats=1 \
    -artifact_prefix="$fuzz/" "$fuzz/found" "$here/tests/fuzz/corpus"
rm -rf "$fuzz/found"
stage_done "fuzzing the data file"

# The Windows stage: the mingw-w64 build and its tests under Wine.
"$here/scripts/test-windows.sh"
stage_done "Windows stage"
