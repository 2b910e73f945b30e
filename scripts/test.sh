#!/bin/sh
# Installs missing dependencies, then builds and runs the tests three times: the
# whole suite in a release build and in an address + undefined-behaviour sanitizer
# build with leak detection, and the engine, core and application tests (the
# programs with the code that threads share) in a thread sanitizer build.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
supp="$root/tests/sanitizers"

echo "== release build"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== sanitizer build (address with leak detection, undefined)"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 LSAN_OPTIONS=suppressions="$supp/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== thread sanitizer build (engine, core and application tests)"
tsan_programs="test_engine;test_gui;test_app"
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_TSAN=ON \
    -DTAVELIN_TEST_PROGRAMS="$tsan_programs" >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target test_engine test_gui test_app tavelin-cli
TSAN_OPTIONS=suppressions="$supp/tsan.supp":ignore_noninstrumented_modules=1:halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs"

echo "== all tests passed"
