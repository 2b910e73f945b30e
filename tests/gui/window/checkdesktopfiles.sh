#!/bin/sh
# The desktop entry, the AppStream description and the man pages pass the validators
# of freedesktop, AppStream and groff without a single warning. A validator that is
# not installed is skipped (exit 77); scripts/install-deps.sh installs them all.
# checkdesktopfiles.sh SOURCE_DIR
set -u
src=$1
ran=0
failed=0
check() {
    what=$1
    shift
    out=$("$@" 2>&1)
    status=$?
    ran=$((ran + 1))
    if [ $status -ne 0 ] || [ -n "$(printf '%s' "$out" | grep -v -e '^$' -e 'Validation was successful' -e '^I: ')" ]; then
        echo "$what: $*" >&2
        echo "$out" >&2
        failed=1
    fi
}
if command -v desktop-file-validate >/dev/null 2>&1; then
    check "desktop entry" desktop-file-validate "$src/app/resources/tavelin.desktop"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    check "AppStream" appstreamcli validate --no-net --pedantic "$src/share/metainfo/example.lumetra.tavelin.metainfo.xml"
fi
if command -v groff >/dev/null 2>&1; then
    for page in "$src"/docs/man/*.1; do
        check "man page" groff -man -ww -z "$page"
    done
fi
[ $ran -eq 0 ] && exit 77
exit $failed
