#!/bin/sh
# Runs inside xvfb-run: starts the program with the given arguments, waits for its
# window, for its first folder table in the thumbnail cache and for the end of the
# sort that follows the load (the folder has been loaded then), and quits it with
# Ctrl+Q as a user would. Exits with the program's status; 90: no window appeared,
# 91: nothing reached the cache, 92: the load and sort did not end.
# Usage: xvfbsession.sh PROGRAM CACHE-FOLDER [ARGUMENT...]
program=$1
cache=$2
shift 2

# The canvas logs its state changes: "state 3 -> 0" is the end of a sort.
states=$(mktemp)
trap 'cat "$states" >&2; rm -f "$states"' EXIT
QT_LOGGING_RULES="tavelin.canvas.debug=true" "$program" "$@" 2>"$states" &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tavelin v4\.2 Beta$' | head -n 1)
if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    exit 90
fi
# Polled for a minute at most, each: a loaded machine is slow, a broken program must
# not hang the test.
tries=0
# The master index and one entry file: written when a folder has been loaded.
until [ "$(ls "$cache" 2>/dev/null | grep -c '\.tlc$')" -ge 2 ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        kill "$pid" 2>/dev/null
        exit 91
    fi
    sleep 0.1
done
# The table is written a moment before the folder counts as loaded, which it does once
# the load has ended; the sort comes after the load.
tries=0
until grep -q 'state 3 -> 0' "$states"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        kill "$pid" 2>/dev/null
        exit 92
    fi
    sleep 0.1
done
xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q
wait "$pid"
