#!/usr/bin/env bash
# bench/onevector.sh CORPUS [COUNT]
#
# How much a photograph's feature vector depends on the file it was loaded from. Takes
# COUNT (default 102) corpus photos with an EXIF preview, one per burst, and makes
# three copies of each: the file without its EXIF block (the coded pixels byte for
# byte the same), a half-size copy and a copy of 1024 pixels (both by libvips, no
# metadata). Prints the squared distances (all 99 components) between each copy's
# vector and its original's, beside those of two shots of one burst, and how often
# `tavelin-cli search --example COPY` ranks the original first among all the corpus's
# photos.
#
# CORPUS is the OUTDIR of make-photo-corpus.sh (its photos/MANIFEST.txt names the
# previews and bursts). Environment: TAVELIN_CLI (default build-bench/tavelin-cli),
# JOBS (default nproc). Needs python3 and vips/vipsthumbnail (libvips-tools).
set -euo pipefail
export LC_ALL=C QT_QPA_PLATFORM=offscreen

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 CORPUS [COUNT]" >&2; exit 2; }
corpus=$(cd "$1" && pwd)
[ -d "$corpus/photos" ] && corpus=$corpus/photos
count=${2:-102}
jobs=${JOBS:-$(nproc)}
cli=${TAVELIN_CLI:-$root/build-bench/tavelin-cli}
[ -x "$cli" ] || { echo "no tavelin-cli at $cli (set TAVELIN_CLI)" >&2; exit 2; }
for tool in python3 vips vipsthumbnail; do
    command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export work corpus cli

# Photos with a preview, the first of each burst.
awk -F'\t' '!/^#/ && $4 == "preview" && !seen[$9]++ { print $1 }' "$corpus/MANIFEST.txt" | head -n "$count" > "$work/picked"
mkdir -p "$work/copies/strip" "$work/copies/half" "$work/copies/w1024" "$work/feat"

cat > "$work/strip.py" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
out = bytearray(data[:2]); i = 2
while i < len(data):
    marker = data[i + 1]
    if marker == 0xDA:           # start of scan: the coded pixels follow unchanged
        out += data[i:]; break
    length = struct.unpack('>H', data[i + 2:i + 4])[0]
    if marker != 0xE1:           # every segment but APP1 (EXIF)
        out += data[i:i + 2 + length]
    i += 2 + length
open(sys.argv[2], 'wb').write(out)
PY
xargs -a "$work/picked" -P "$jobs" -I{} sh -c '
    python3 "$work/strip.py" "$corpus/{}" "$work/copies/strip/{}" &&
    vips resize "$corpus/{}" "$work/copies/half/{}[Q=90,strip]" 0.5 &&
    vipsthumbnail "$corpus/{}" --size 1024 -o "$work/copies/w1024/%s.jpg[Q=90,strip]"'

# features NAME FILE: the vector of FILE into feat/NAME.
(cd "$corpus" && ls | grep -i '\.jpe\?g$') | xargs -P "$jobs" -I{} sh -c '"$cli" features "$corpus/{}" > "$work/feat/orig.{}"'
for kind in strip half w1024; do
    xargs -a "$work/picked" -P "$jobs" -I{} sh -c "\"\$cli\" features \"\$work/copies/$kind/{}\" > \"\$work/feat/$kind.{}\""
done
"$cli" load --cache "$work/cache" "$corpus" > /dev/null
for kind in strip half w1024; do
    xargs -a "$work/picked" -P "$jobs" -I{} sh -c "\"\$cli\" search --example \"\$work/copies/$kind/{}\" --top 1 --cache \"\$work/cache\" \"\$corpus\" | head -n 1 | sed 's|^|{}\t|'" > "$work/search.$kind"
done

python3 - "$work" "$corpus/MANIFEST.txt" <<'PY'
import itertools, os, statistics, sys
work, manifest = sys.argv[1], sys.argv[2]
def vec(name): return [float(x) for x in open(os.path.join(work, 'feat', name)).read().split()]
def sq(a, b): return sum((x - y) ** 2 for x, y in zip(a, b))
def summary(v):
    v = sorted(v); n = len(v)
    return 'median %.4f, 10 %% %.4f, 90 %% %.4f, largest %.4f (%d)' % (statistics.median(v), v[n // 10], v[9 * n // 10], v[-1], n)
groups = {}
for line in open(manifest):
    if not line.startswith('#'):
        f = line.rstrip('\n').split('\t'); groups.setdefault(f[8], []).append(f[0])
orig = {name: vec('orig.' + name) for names in groups.values() for name in names}
burst = [sq(orig[a], orig[b]) for names in groups.values() for a, b in itertools.combinations(names, 2)]
print('two shots of one burst:           ' + summary(burst))
picked = [l.strip() for l in open(os.path.join(work, 'picked'))]
for kind, what in [('strip', 'without EXIF'), ('half', 'half size   '), ('w1024', '1024 pixels ')]:
    dist = [sq(orig[p], vec(kind + '.' + p)) for p in picked]
    rows = [l.rstrip('\n').split('\t') for l in open(os.path.join(work, 'search.' + kind))]
    first = sum(os.path.basename(r[2]) == r[0] for r in rows if len(r) == 3)
    print('copy %s to its original: %s; original ranked first %d of %d (%.0f %%)'
          % (what, summary(dist), first, len(rows), 100.0 * first / max(1, len(rows))))
PY
