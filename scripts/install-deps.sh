#!/bin/sh
# Installs the Debian packages that Tavelin needs to build, run, test and benchmark.
# Only missing packages are installed; as root directly, otherwise through sudo,
# and when neither is possible the apt-get command is printed for the user.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config
qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
libgl-dev
libjpeg62-turbo-dev
libheif-dev libraw-dev libexiv2-dev
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth xdotool imagemagick
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "Missing packages:$missing" >&2
    echo "Install them with: apt-get install -y$missing (as root)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# On a fresh machine the package lists are empty: refresh them when a package has no candidate.
for p in $missing; do
    if ! apt-cache policy "$p" 2>/dev/null | grep -q 'Candidate: [^(]'; then
        $run apt-get update
        break
    fi
done
$run apt-get install -y --no-install-recommends $missing
