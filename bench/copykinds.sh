#!/bin/sh
# copykinds.sh CLI CORPUS OUT: copies told from similar shots by `tavelin-cli duplicates`.
#
# CORPUS is a folder made by make-photo-corpus.sh (its MANIFEST.txt names the burst of
# every photograph). OUT receives the set (made once): 30 photographs from bursts of
# three shots or more, four edited copies of each (halved, JPEG quality 20, grey, an
# off-centre crop keeping 70 % of the area at a position drawn per photograph), every
# other shot of their bursts, and 100 photographs of other bursts. Figures:
#   - on the set: copy groups holding two captures (must be 0), copy-pair precision
#     and recall, recall per edit, the similar-shot groups, seconds;
#   - on the whole CORPUS (which holds no copies): copy groups (must be 0), seconds.
# Each run uses a fresh cache, so the seconds include the folder load; the copy check
# alone is printed by the CLI's own timing line on stderr when TAVELIN_TIMING is set.
set -eu
cli=$1 corpus=$2 out=$3
mkdir -p "$out/set"
if [ ! -f "$out/truth.tsv" ]; then
    python3 - "$corpus" "$out" <<'PY'
import random, sys, collections
corpus, out = sys.argv[1], sys.argv[2]
rows = [l.rstrip("\n").split("\t") for l in open(corpus + "/MANIFEST.txt") if not l.startswith("#")]
groups = collections.OrderedDict()
for r in rows:
    groups.setdefault(r[8], []).append(r[0])
rng = random.Random(28)
big = [g for g in groups.values() if len(g) >= 3]
rng.shuffle(big)
chosen = big[:30]
others = [g for g in groups.values() if g not in chosen]
rng.shuffle(others)
with open(out + "/plan.txt", "w") as plan, open(out + "/truth.tsv", "w") as truth:
    for g in chosen:
        orig = g[0]
        for f in g:
            plan.write("cp\t%s\t%s\n" % (f, f))
            truth.write("%s\t%s\tshot\n" % (f, f))
        stem = orig[:-4]
        w, h = rng.uniform(0, 1), rng.uniform(0, 1)
        edits = [("half", "-resize 50%"), ("q20", "-quality 20"), ("grey", "-colorspace Gray"),
                 ("crop70", "CROP %.3f %.3f" % (w, h))]
        for name, args in edits:
            plan.write("%s\t%s\t%s_%s.jpg\n" % (args, orig, stem, name))
            truth.write("%s_%s.jpg\t%s\t%s\n" % (stem, name, orig, name))
    n = 0
    for g in others:
        for f in g:
            if n < 100:
                plan.write("cp\t%s\t%s\n" % (f, f))
                truth.write("%s\t%s\tshot\n" % (f, f))
                n += 1
PY
    while IFS="$(printf '\t')" read -r args src dst; do
        case "$args" in
        cp) cp "$corpus/$src" "$out/set/$dst" ;;
        CROP*)
            set -- $args
            # 70 % of the area: sides of 83.67 %, placed at the drawn position.
            dims=$(identify -format "%w %h" "$corpus/$src")
            W=${dims% *} H=${dims#* }
            cw=$(python3 -c "print(int($W*0.8367))") ch=$(python3 -c "print(int($H*0.8367))")
            x=$(python3 -c "print(int(($W-$cw)*$2))") y=$(python3 -c "print(int(($H-$ch)*$3))")
            echo "convert \"$corpus/$src\" -crop ${cw}x${ch}+${x}+${y} +repage \"$out/set/$dst\"" ;;
        *) echo "convert \"$corpus/$src\" $args \"$out/set/$dst\"" ;;
        esac
    done < "$out/plan.txt" | xargs -P 4 -I{} sh -c "{}"
fi

score() { # GROUPS TRUTH
    python3 - "$1" "$2" <<'PY'
import sys, os, itertools, collections
groups, truth = sys.argv[1], sys.argv[2]
capture, kind = {}, {}
for l in open(truth):
    f, c, k = l.rstrip("\n").split("\t")
    capture[f], kind[f] = c, k
copies, similar, cur, mark = [], [], None, None
for l in open(groups):
    l = l.rstrip("\n")
    if l.startswith("# "):
        mark = l; cur = []; (similar if "similar" in l else copies).append(cur); continue
    if not l:
        continue
    cur.append(os.path.basename(l))
mixed = sum(1 for g in copies if len({capture.get(f, f) for f in g}) > 1)
same = lambda a, b: capture.get(a, a) == capture.get(b, b)
found = {frozenset(p) for g in copies for p in itertools.combinations(g, 2)}
truePairs = {frozenset(p) for p in itertools.combinations(capture, 2) if same(*p)}
tp = len(found & truePairs)
print("copy groups %d, holding two captures %d; copy pairs %d, precision %.3f, recall %.3f (%d/%d)" % (
    len(copies), mixed, len(found), tp / len(found) if found else 1.0, tp / len(truePairs) if truePairs else 1.0,
    tp, len(truePairs)))
per = collections.Counter(); tot = collections.Counter()
for f, k in kind.items():
    if k == "shot":
        continue
    tot[k] += 1
    if frozenset((f, capture[f])) in found:
        per[k] += 1
print("recall with the original by edit: " + ", ".join("%s %.2f" % (k, per[k] / tot[k]) for k in sorted(tot)))
print("similar-shot groups %d" % len(similar))
PY
}

run() { # DIR NAME
    rm -rf "$out/cache-$2"
    start=$(date +%s.%N)
    "$cli" duplicates --similar --cache "$out/cache-$2" "$1" > "$out/groups-$2.txt" 2> "$out/stderr-$2.txt"
    end=$(date +%s.%N)
    echo "$2: $(python3 -c "print('%.1f' % ($end - $start))") s (fresh cache: load and check)"
}

run "$out/set" set
score "$out/groups-set.txt" "$out/truth.tsv"
run "$corpus" corpus
awk 'BEGIN{c=0;s=0} /^# copies/{c++} /^# similar/{s++} END{print "corpus: copy groups " c ", similar-shot groups " s}' "$out/groups-corpus.txt"
