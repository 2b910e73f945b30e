#!/bin/sh
# Runs inside xvfb-run: starts the program with the given arguments, waits for its
# window and for its first folder table in the thumbnail cache (the folder has been
# loaded), and quits it with Ctrl+Q as a user would. Exits with the program's status;
# 90: no window appeared, 91: nothing reached the cache.
# Usage: xvfbsession.sh PROGRAM CACHE-FOLDER [ARGUMENT...]
program=$1
cache=$2
shift 2

"$program" "$@" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tavelin v4\.2 Beta$' | head -n 1)
if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null
    exit 90
fi
# The master index and one entry file: written when a folder has been loaded.
tries=0
until [ "$(ls "$cache" 2>/dev/null | grep -c '\.tlc$')" -ge 2 ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ]; then
        kill "$pid" 2>/dev/null
        exit 91
    fi
    sleep 0.1
done
# The table is written a moment before the folder counts as loaded.
sleep 0.5
xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q
wait "$pid"
