#!/bin/sh
# Installs missing dependencies, builds the application and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DTAVELIN_BUILD_TESTS=OFF
exec "$root/build/tavelin" "$@"
