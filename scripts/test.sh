#!/bin/sh
# Installs missing dependencies, then builds and runs the whole test suite twice:
# in a normal release build and in an address+undefined-behaviour sanitizer build.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== release build"
"$root/scripts/build.sh" "$root/build-test" -DCMAKE_BUILD_TYPE=Release
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined)"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"
echo "== all tests passed"
