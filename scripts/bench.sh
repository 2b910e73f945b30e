#!/bin/sh
# Builds the benchmark programs in release mode and runs each of them.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_TESTS=OFF -DTAVELIN_BUILD_BENCH=ON
export QT_QPA_PLATFORM=offscreen
for b in "$root"/build-bench/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" "$@"
done
