#!/usr/bin/env bash
# bench/formats.sh CORPUS OUTDIR
#
# Cold folder loads of the formats phones and cameras write, side by side in one run:
#   - 200 HEIC files of 4032x3024 (3024x4032 for portraits) made from corpus photos,
#     with a 320-pixel thumbnail as phones write them, and the same without thumbnail,
#     each against vipsthumbnail making 128-pixel thumbnails of the same files on all
#     cores (libvips reads HEIF through libheif too);
#   - 200 DNG files holding a 1024-pixel JPEG preview of a corpus photo (and a small
#     Bayer image), against a cold load of the 200 corpus JPEGs they were made from.
# The files are made once into OUTDIR (heif-enc of libheif-examples, libvips, python3)
# and reused by later runs. Environment: RUNS (default 3), JOBS (default nproc),
# TAVELIN_CLI (default build-bench/tavelin-cli).
set -euo pipefail
export LC_ALL=C QT_QPA_PLATFORM=offscreen

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 CORPUS OUTDIR" >&2; exit 2; }
corpus=$(cd "$1" && pwd)
[ -d "$corpus/photos" ] && corpus=$corpus/photos
mkdir -p "$2"
out=$(cd "$2" && pwd)
runs=${RUNS:-3}
jobs=${JOBS:-$(nproc)}
cli=${TAVELIN_CLI:-$root/build-bench/tavelin-cli}
[ -x "$cli" ] || { echo "no tavelin-cli at $cli (set TAVELIN_CLI)" >&2; exit 2; }
. "$root/bench/benchtools.sh"
installMissing heif-enc libheif-examples vipsthumbnail libvips-tools /usr/bin/time time
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 2; }

mkdir -p "$out/src" "$out/heic" "$out/heic-nothumb" "$out/dng" "$out/jpeg" "$out/preview"
(cd "$corpus" && ls | grep -i '\.jpe\?g$' | head -n 200) > "$out/list"

cat > "$out/dng.py" <<'PY'
# dng.py PREVIEW.jpg WIDTH HEIGHT OUT.dng: a little-endian TIFF/DNG whose first
# directory is the JPEG preview and whose sub-directory a 32x32 Bayer image.
import struct, sys
preview = open(sys.argv[1], 'rb').read(); pw, ph = int(sys.argv[2]), int(sys.argv[3])
data = bytearray(b'II*\0\0\0\0\0')
def put(b):
    at = len(data); data.extend(b)
    if len(data) % 2: data.append(0)
    return at
make = put(b'Tavelin\0'); model = put(b'Bench DNG\0'); bits = put(struct.pack('<3H', 8, 8, 8))
jpeg = put(preview); raw = put(b''.join(struct.pack('<H', 0x800 + (i % 7) * 64) for i in range(32 * 32)))
def ifd(tags):
    at = len(data); data.extend(struct.pack('<H', len(tags)))
    for tag, typ, count, value in sorted(tags):
        data.extend(struct.pack('<HHI', tag, typ, count))
        data.extend(struct.pack('<HH', value, 0) if typ == 3 and count == 1 else struct.pack('<I', value))
    data.extend(b'\0\0\0\0'); return at
first = [(254, 4, 1, 1), (256, 4, 1, pw), (257, 4, 1, ph), (258, 3, 3, bits), (259, 3, 1, 7), (262, 3, 1, 6),
         (271, 2, 8, make), (272, 2, 10, model), (273, 4, 1, jpeg), (274, 3, 1, 1), (277, 3, 1, 3),
         (278, 4, 1, ph), (279, 4, 1, len(preview)), (330, 4, 1, 0), (50706, 1, 4, 0x401), (50708, 2, 8, make)]
ifd0 = ifd(first); struct.pack_into('<I', data, 4, ifd0)
sub = ifd([(254, 4, 1, 0), (256, 4, 1, 32), (257, 4, 1, 32), (258, 3, 1, 16), (259, 3, 1, 1), (262, 3, 1, 32803),
           (273, 4, 1, raw), (277, 3, 1, 1), (278, 4, 1, 32), (279, 4, 1, 2048), (33421, 3, 2, 0x20002),
           (33422, 1, 4, 0x2010100), (50717, 4, 1, 4095)])
entry = ifd0 + 2 + 12 * [t[0] for t in sorted(first)].index(330) + 8
struct.pack_into('<I', data, entry, sub)
open(sys.argv[4], 'wb').write(data)
PY
export out corpus
xargs -a "$out/list" -P "$jobs" -I{} sh -c '
    b=${1%.*}
    [ -e "$out/jpeg/$1" ] || ln -s "$corpus/$1" "$out/jpeg/$1"
    if [ ! -f "$out/heic/$b.heic" ] || [ ! -f "$out/heic-nothumb/$b.heic" ]; then
        vips thumbnail "$corpus/$1" "$out/src/$1[Q=95]" 4032 --height 4032
        heif-enc -q 60 -t 320 -p preset=ultrafast "$out/src/$1" -o "$out/heic/$b.heic" > /dev/null 2>&1
        heif-enc -q 60 -p preset=ultrafast "$out/src/$1" -o "$out/heic-nothumb/$b.heic" > /dev/null 2>&1
    fi
    if [ ! -f "$out/dng/$b.dng" ]; then
        vipsthumbnail "$corpus/$1" --size 1024 -o "$out/preview/$b.jpg[Q=90,strip]"
        set -- $(vipsheader -f width "$out/preview/$b.jpg") $(vipsheader -f height "$out/preview/$b.jpg")
        python3 "$out/dng.py" "$out/preview/$b.jpg" "$1" "$2" "$out/dng/$b.dng"
    fi' _ {}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in heic heic-nothumb dng jpeg; do (cd "$out/$d" && ls | sort > "$work/files.$d" && xargs -a "$work/files.$d" cat > /dev/null); done

time_cmd() {
    local name=$1; shift
    /usr/bin/time -f "%e %M" -o "$work/t" "$@" > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
    echo "$(cat "$work/t") $(tail -n 1 "$work/out")" >> "$work/time.$name"
}
for run in $(seq "$runs"); do
    for d in heic heic-nothumb dng jpeg; do
        rm -rf "$work/cache"
        time_cmd "load-$d" "$cli" load --cache "$work/cache" "$out/$d"
    done
    for d in heic heic-nothumb; do
        rm -rf "$work/vips" && mkdir "$work/vips"
        time_cmd "vips-$d" env -C "$out/$d" VIPS_CONCURRENCY=1 xargs -a "$work/files.$d" -P "$jobs" -n 8 \
            vipsthumbnail --size 128 -o "$work/vips/%s.jpg"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m() { cut -d' ' -f1 "$work/time.$1" | median; }
kb() { cut -d' ' -f2 "$work/time.$1" | median; }
echo "$runs runs, $jobs jobs; medians of wall seconds (max RSS)"
for d in heic heic-nothumb dng jpeg; do
    echo "tavelin-cli load, cold, $d: $(m load-$d) s ($(( $(kb load-$d) / 1024 )) MiB); last: $(tail -n 1 "$work/time.load-$d" | cut -d' ' -f3-)"
done
for d in heic heic-nothumb; do
    echo "vipsthumbnail, $d: $(m vips-$d) s; ratio vipsthumbnail / load: $(awk -v a="$(m vips-$d)" -v b="$(m load-$d)" 'BEGIN { printf "%.2f", a / b }')"
done
echo "ratio DNG load / JPEG load: $(awk -v a="$(m load-dng)" -v b="$(m load-jpeg)" 'BEGIN { printf "%.2f", a / b }')"
