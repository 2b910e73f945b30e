#!/usr/bin/env bash
# bench/scale.sh OUTDIR [CORPUS]
#
# Tavelin at the size of a phone or camera library. Makes (once; later runs reuse
# them) two scale sets in OUTDIR:
#   links/NNN/  folders of 1,000 symbolic links to the corpus's photos, so that every
#               record is a camera photo (the same 1,000 files over and over);
#   v1024/NNN/  folders of 1,000 distinct 1024-pixel JPEGs: folder k holds variant k
#               (brightness, saturation, hue, mirror) of every corpus photo, made with
#               ImageMagick from one 1024-pixel copy of each photo (OUTDIR/base1024/);
# then prints for each set and each size (SIZES) the warm start of `tavelin-cli sort`
# (load from the filled cache plus sort, wall time of the process), the sort alone,
# and the peak resident memory per image, medians of RUNS runs; and, where
# bench_canvas_scale is built, the application's figures on the variants.
#
# CORPUS is a folder of JPEGs or the OUTDIR of make-photo-corpus.sh (its photos/ is
# used); without the argument $TAVELIN_CORPUS. Keep OUTDIR outside the repository:
# the variants take about 13 GB at 100,000.
#
# Environment: SIZES (default "20000 100000"), RUNS (default 3), JOBS (default nproc),
# SETS (default "links v1024"), TAVELIN_CLI (default build-bench/tavelin-cli, built
# when missing).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
usage() { echo "usage: $0 OUTDIR [CORPUS]   (or TAVELIN_CORPUS=CORPUS $0 OUTDIR)" >&2; exit 2; }
[ $# -ge 1 ] && [ $# -le 2 ] || usage
corpusArg=${2:-${TAVELIN_CORPUS:-}}
[ -n "$corpusArg" ] || usage
corpus=$(cd "$corpusArg" && pwd)
[ -d "$corpus/photos" ] && corpus=$corpus/photos
mkdir -p "$1"
out=$(cd "$1" && pwd)
case "$out/" in "$root"/*) echo "OUTDIR must lie outside the repository" >&2; exit 2 ;; esac
sizes=${SIZES:-20000 100000}
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc)}
sets=${SETS:-links v1024}

for n in $sizes; do
    [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1000 ] && [ $((n % 1000)) -eq 0 ] ||
        { echo "SIZES: multiples of 1000 (folders of 1,000 images)" >&2; exit 2; }
done
largest=$(printf '%s\n' $sizes | sort -n | tail -n 1)
folders=$((largest / 1000))

mapfile -t photos < <(cd "$corpus" && find . -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) |
    sed 's|^\./||' | sort | head -n 1000)
[ "${#photos[@]}" -eq 1000 ] || { echo "$corpus: needs 1,000 JPEG photos, has ${#photos[@]}" >&2; exit 2; }

. "$root/bench/benchtools.sh"
installMissing convert imagemagick /usr/bin/time time
findOrBuildCli "$root"
export QT_QPA_PLATFORM=offscreen

folderName() { printf '%03d' "$1"; }

makeLinks() {
    local f dir i
    for ((f = 0; f < folders; ++f)); do
        dir=$out/links/$(folderName "$f")
        [ -f "$dir/.complete" ] && continue
        mkdir -p "$dir"
        for i in "${!photos[@]}"; do
            ln -sfn "$corpus/${photos[$i]}" "$dir/${photos[$i]}"
        done
        touch "$dir/.complete"
    done
}

# One process per corpus photo: its 1024-pixel base, then its variants 0..folders-1,
# one into each variant folder. A variant is finished once its file is renamed into
# place, so an interrupted run goes on where it stopped.
makeVariants() {
    mkdir -p "$out/base1024"
    for ((f = 0; f < folders; ++f)); do mkdir -p "$out/v1024/$(folderName "$f")"; done
    export out folders
    for i in "${!photos[@]}"; do printf '%s\0%s\0' "$i" "$corpus/${photos[$i]}"; done |
        xargs -0 -n 2 -P "$jobs" bash -c '
            set -eu
            index=$0; file=$1
            name=$(basename "$file"); name=${name%.*}
            base=$out/base1024/$name.jpg
            if [ ! -s "$base" ]; then
                convert -define jpeg:size=2048x2048 "$file" -auto-orient -resize 1024x1024 -quality 90 "$base.tmp.jpg"
                mv "$base.tmp.jpg" "$base"
            fi
            # All missing variants of the photo in one ImageMagick run: a copy of the
            # base per variant, written and dropped. Distinct files with the look of
            # the photo: brightness 88..112, saturation 80..120, hue 96..104, every
            # other one mirrored.
            ops=(); made=()
            for ((k = 0; k < folders; ++k)); do
                dest=$out/v1024/$(printf "%03d" "$k")/${name}_v$k.jpg
                [ -s "$dest" ] && continue
                b=$((88 + (k * 7 + index) % 25)); s=$((80 + (k * 13 + index) % 41)); h=$((96 + (k * 3 + index) % 9))
                flop=(); [ $(((k + index) % 2)) -eq 0 ] || flop=(-flop)
                ops+=("(" +clone -modulate "$b,$s,$h" "${flop[@]}" -quality 85 +write "$dest.tmp.jpg" +delete ")")
                made+=("$dest")
            done
            [ ${#made[@]} -gt 0 ] || exit 0
            convert "$base" "${ops[@]}" null:
            for dest in "${made[@]}"; do mv "$dest.tmp.jpg" "$dest"; done
            '
}

for set in $sets; do
    case $set in
    links) makeLinks ;;
    v1024) makeVariants ;;
    *) echo "SETS: links and/or v1024" >&2; exit 2 ;;
    esac
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

vPerImage=0
echo "scale sets in $out from $corpus; $runs warm runs each, medians; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %7s %10s %11s %9s %11s %11s\n' set images "fill s" "warm s" "sort s" "peak MiB" "KiB/image"
for set in $sets; do
    # One cache per set for all sizes: a smaller size is a part of the larger one.
    cache=$out/cache-$set
    # Memory per image from one folder first, for the check below.
    "$cli" load --cache "$cache" "$out/$set/000" > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
    /usr/bin/time -f "%M" -o "$work/t" "$cli" sort --cache "$cache" "$out/$set/000" > "$work/out" 2>&1 ||
        { cat "$work/out" >&2; exit 1; }
    perImage=$((($(cat "$work/t") + 999) / 1000))
    for n in $(printf '%s\n' $sizes | sort -n); do
        # A size that would not fit the free memory (going by the smaller size) is left
        # out rather than pushing the machine into swap or the OOM killer.
        available=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
        if [ $((perImage * n)) -gt $((available * 8 / 10)) ]; then
            printf '%-6s %7s   skipped: would need about %d MiB, %d MiB available\n' "$set" "$n" \
                $((perImage * n / 1024)) $((available / 1024))
            continue
        fi
        args=()
        for ((f = 0; f < n / 1000; ++f)); do args+=("$out/$set/$(folderName "$f")"); done
        # Fills the cache for the folders not yet in it (the first run of a set is cold).
        /usr/bin/time -f "%e %M" -o "$work/cold" "$cli" load --cache "$cache" "${args[@]}" > "$work/out" 2>&1 ||
            { cat "$work/out" >&2; exit 1; }
        : > "$work/warm"
        : > "$work/sort"
        for ((r = 0; r < runs; ++r)); do
            /usr/bin/time -f "%e %M" -o "$work/t" "$cli" sort --cache "$cache" "${args[@]}" > "$work/out" 2>&1 ||
                { cat "$work/out" >&2; exit 1; }
            cat "$work/t" >> "$work/warm"
            tail -n 1 "$work/out" | sed -n 's/.* seconds \([0-9.]*\) .*/\1/p' >> "$work/sort"
        done
        images=$(tail -n 1 "$work/out" | sed -n 's/.* images \([0-9]*\) .*/\1/p')
        warm=$(cut -d' ' -f1 "$work/warm" | median)
        kib=$(cut -d' ' -f2 "$work/warm" | median)
        sort_s=$(median < "$work/sort")
        perImage=$(((${kib%.*} + images - 1) / images))
        [ "$set" = v1024 ] && vPerImage=$perImage
        awk -v set="$set" -v n="$images" -v cold="$(cut -d' ' -f1 "$work/cold")" -v warm="$warm" -v s="$sort_s" \
            -v kib="$kib" 'BEGIN { printf "%-6s %7s %10s %11s %9s %11.0f %11.1f\n", set, n, cold, warm, s, kib / 1024, kib / n }'
    done
done
echo "fill s: the load before the warm runs, which fills what the cache lacks (cold only where nothing was cached);"
echo "warm s: tavelin-cli sort from the warm cache, process start to exit (load, sort, quality figure);"
echo "sort s: the map sort alone; peak MiB: maximum resident memory of the warm run."

# The application on the variants, where its benchmark is built (TAVELIN_BUILD_BENCH):
# warm start to the painted map against tavelin-cli sort, memory, zoom and pan.
appBench=${TAVELIN_APP_BENCH:-$root/build-bench/bench/bench_canvas_scale}
case " $sets " in *" v1024 "*) ;; *) appBench="" ;; esac
if [ -n "$appBench" ] && [ -x "$appBench" ]; then
    echo "application (bench_canvas_scale; ZOOM_SECONDS of zooming and panning, default 60):"
    for n in $(printf '%s\n' $sizes | sort -n); do
        available=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
        # The canvas holds somewhat more per image than the CLI (its small copies).
        if [ $((vPerImage * n * 3 / 2)) -gt $((available * 8 / 10)) ]; then
            echo "  $n images: skipped, would need about $((vPerImage * n * 3 / 2 / 1024)) MiB"
            continue
        fi
        "$appBench" "$out/v1024" "$out/cache-v1024" "$n" 2>&1 | grep -v '^tavelin\.\|XDG_RUNTIME_DIR'
    done
else
    echo "application: not measured (build bench_canvas_scale with TAVELIN_BUILD_BENCH=ON, or set TAVELIN_APP_BENCH)"
fi
