#!/usr/bin/env bash
# bench/killrounds.sh CORPUS [ROUNDS]
#
# Kills `tavelin-cli load` at random moments and counts the cache tables that no
# index entry names afterwards (the goal is none). The corpus's JPEGs are linked into
# 30 folders, so that a load writes 30 tables; before each round one picture of every
# folder gets a new time, so that every round rewrites every table. Each of ROUNDS
# rounds (default 100) starts a load on one cache, fresh at the start, and kills it
# (SIGKILL) after a random time up to the length of one such load; one load then runs
# to its end, and the entry files beyond one per folder are the orphans. Exit status
# 1 when there are any. Also prints how many leftover tables the loads reclaimed on
# the way (their info lines).
#
# CORPUS is a folder of JPEGs, or the OUTDIR of make-photo-corpus.sh (its photos/
# folder is used). Environment: TAVELIN_CLI (default: build-bench/tavelin-cli, built
# when missing).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 CORPUS [ROUNDS]" >&2; exit 2; }
corpus=$(cd "$1" && pwd)
[ -d "$corpus/photos" ] && corpus=$corpus/photos
rounds=${2:-100}
folders=30

. "$root/bench/benchtools.sh"
findOrBuildCli "$root"
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
i=0
for f in "$corpus"/*.jpg; do
    d="$work/dirs/d$((i % folders))"
    mkdir -p "$d"
    ln "$f" "$d/" 2>/dev/null || cp "$f" "$d/"
    i=$((i + 1))
done
[ "$i" -ge "$folders" ] || { echo "fewer than $folders JPEG files in $corpus" >&2; exit 2; }
dirs=("$work"/dirs/d*)

touchOneEach() {
    for d in "${dirs[@]}"; do
        touch "$(ls "$d"/*.jpg | shuf -n 1)"
    done
}
tables() { ls "$work/cache" | grep -c '^cs[0-9a-f]\{8\}\.tlc$' || true; }
nowMs() { date +%s%3N; }

# The length of a round's load, measured on a cache of its own.
"$cli" load --cache "$work/scratch" "${dirs[@]}" > /dev/null 2>&1
touchOneEach
start=$(nowMs)
"$cli" load --cache "$work/scratch" "${dirs[@]}" > /dev/null 2>&1
span=$(($(nowMs) - start))
rm -rf "$work/scratch"
echo "one round's load: $span ms"

mkdir "$work/cache"
killed=0
for round in $(seq "$rounds"); do
    touchOneEach
    QT_LOGGING_RULES="tavelin.cache.info=true" "$cli" load --cache "$work/cache" "${dirs[@]}" \
        > /dev/null 2>> "$work/log" &
    pid=$!
    delay=$(shuf -i 0-"$span" -n 1)
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -KILL "$pid" 2> /dev/null && killed=$((killed + 1))
    wait "$pid" 2> /dev/null || true
done
echo "tables before the last load: $(tables) (folders: $folders)"
QT_LOGGING_RULES="tavelin.cache.info=true" "$cli" load --cache "$work/cache" "${dirs[@]}" 2>> "$work/log" | tail -n 1
reclaimed=$(grep -o 'reclaimed [0-9]*' "$work/log" | awk '{ n += $2 } END { print n + 0 }')
orphans=$(($(tables) - folders))
echo "rounds $rounds killed $killed reclaimed $reclaimed orphans $orphans"
[ "$orphans" -eq 0 ]
