#!/usr/bin/env bash
# bench/peers.sh CORPUS
#
# Times, side by side in one run, `tavelin-cli load` with an empty cache (cold) and
# again with the cache it filled (warm) against vipsthumbnail and GraphicsMagick
# making 128-pixel thumbnails of the same JPEG files on all cores, and prints the
# medians, the ratios and the peak memory of the loads.
#
# CORPUS is a folder of JPEGs, or the OUTDIR of make-photo-corpus.sh (its photos/
# folder is used). Environment: RUNS (default 3), JOBS (default nproc),
# TAVELIN_CLI (default: build-bench/tavelin-cli, built when missing).
# The two peers are benchmark-only dependencies; they are installed when missing.
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 CORPUS" >&2; exit 2; }
corpus=$(cd "$1" && pwd)
[ -d "$corpus/photos" ] && corpus=$corpus/photos
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc)}

. "$root/bench/benchtools.sh"
installMissing vipsthumbnail libvips-tools gm graphicsmagick /usr/bin/time time
findOrBuildCli "$root"
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Names relative to the corpus: the peers run inside it (GraphicsMagick appends the
# input path to its output folder).
(cd "$corpus" && find . -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) | sed 's|^\./||' | sort) > "$work/files"
count=$(wc -l < "$work/files")
[ "$count" -gt 0 ] || { echo "no JPEG files in $corpus" >&2; exit 2; }
# Every contender reads the files from the page cache.
(cd "$corpus" && xargs -a "$work/files" cat > /dev/null)

# time_cmd NAME COMMAND...: appends "seconds maxRSS-KiB" of one run to $work/time.NAME.
time_cmd() {
    local name=$1; shift
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
    cat "$work/t" >> "$work/time.$name"
}

for run in $(seq "$runs"); do
    rm -rf "$work/cache"
    time_cmd cold "$cli" load --cache "$work/cache" "$corpus"
    tail -n 1 "$work/out" > "$work/cold.line"
    time_cmd warm "$cli" load --cache "$work/cache" "$corpus"
    tail -n 1 "$work/out" > "$work/warm.line"
    rm -rf "$work/vips" && mkdir "$work/vips"
    # One image per process and thread, every core busy, like the load.
    time_cmd vips env -C "$corpus" VIPS_CONCURRENCY=1 xargs -a "$work/files" -P "$jobs" -n 8 \
        vipsthumbnail --size 128 -o "$work/vips/%s.jpg"
    rm -rf "$work/gm" && mkdir "$work/gm"
    # -size lets the JPEG decoder shrink while it reads, as the others do.
    time_cmd gm env -C "$corpus" OMP_NUM_THREADS=1 xargs -a "$work/files" -P "$jobs" -n 8 \
        gm mogrify -output-directory "$work/gm" -size 256x256 -thumbnail 128x128 -format jpg
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for n in cold warm vips gm; do
    eval "${n}_s=\$(cut -d' ' -f1 \"$work/time.$n\" | median)"
    eval "${n}_kb=\$(cut -d' ' -f2 \"$work/time.$n\" | median)"
done

echo "corpus: $count JPEG files in $corpus; $runs runs, $jobs jobs; medians"
echo "cold load:  $(cat "$work/cold.line")"
echo "warm load:  $(cat "$work/warm.line")"
awk -v n="$count" -v cs="$cold_s" -v ws="$warm_s" -v vs="$vips_s" -v gs="$gm_s" \
    -v ck="$cold_kb" -v wk="$warm_kb" 'BEGIN {
    printf "%-28s %9s %12s\n", "contender", "seconds", "ms/image"
    printf "%-28s %9.2f %12.2f\n", "tavelin-cli load, cold", cs, 1000 * cs / n
    printf "%-28s %9.2f %12.2f\n", "tavelin-cli load, warm", ws, 1000 * ws / n
    printf "%-28s %9.2f %12.2f\n", "vipsthumbnail", vs, 1000 * vs / n
    printf "%-28s %9.2f %12.2f\n", "GraphicsMagick", gs, 1000 * gs / n
    printf "ratio vipsthumbnail / cold load: %.2f (>= 1 means the load is as fast or faster)\n", vs / cs
    printf "ratio GraphicsMagick / cold load: %.2f\n", gs / cs
    printf "ratio cold / warm load: %.1f\n", cs / ws
    printf "peak memory (max RSS): cold %.0f MiB = %.0f KiB per image, warm %.0f MiB = %.0f KiB per image\n",
           ck / 1024, ck / n, wk / 1024, wk / n
}'
