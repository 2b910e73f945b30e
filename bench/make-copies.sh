#!/usr/bin/env bash
# bench/make-copies.sh CORPUS OUTDIR [COUNT]
#
# Makes the edited sets that bench_copies measures, from the photo corpus of
# make-photo-corpus.sh (its photos/MANIFEST.txt names the bursts):
#
#   OUTDIR/copies/EDIT/photo_N.jpg   COUNT photos (default 200, every fifth of the
#                                    corpus), each edited nineteen ways (EDIT below)
#   OUTDIR/dups/                     a folder for duplicate precision and recall:
#                                    originals, three edited copies of each, a burst
#                                    sibling of each (another shot of the same burst,
#                                    not a copy) and unrelated photos;
#                                    OUTDIR/dups.tsv names the copy group of every file
#                                    (files alone in their group are no copies)
#   OUTDIR/bursts/, OUTDIR/bursts.tsv the same with every other shot of each
#                                    original's burst as siblings
#
# The edits: half (50 %), w1024 (1024 pixels on the longer side), q20 (JPEG quality
# 20), crop80 and crop60 (centred crops keeping 80 % and 60 % of the area), grey,
# mirror, bright (brightness x1.3), rot90, frame (a white frame of 5 % of each side),
# square (the largest centred square); off-centre crops: corner80 and corner60 (keeping
# 80 % and 60 % of the area, the shape kept, at one corner) and side80 and side60
# (one side cut away, keeping 80 % and 60 % of the width or the height). The corner and
# the side turn with the photo's number: photo k*5 takes corner k mod 4 (top left, top
# right, bottom right, bottom left) for corner80 and the next one for corner60, and
# keeps the left, top, right or bottom part in the same turn for side80, the next for
# side60. Between and above those sizes, measured but not in the dups folders:
# corner90, corner70, side90, side70 (the corner or side two and three further on).
# Needs ImageMagick's convert and identify.
# Environment: JOBS (default nproc). Files already made are kept.
set -euo pipefail
export LC_ALL=C

[ $# -ge 2 ] || { echo "usage: $0 CORPUS OUTDIR [COUNT]" >&2; exit 2; }
corpus=$(cd "$1" && pwd)
[ -d "$corpus/photos" ] && corpus=$corpus/photos
mkdir -p "$2"
out=$(cd "$2" && pwd)
count=${3:-200}
jobs=${JOBS:-$(nproc)}
for tool in convert identify awk xargs; do
    command -v $tool >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done
edits="half w1024 q20 crop80 crop60 grey mirror bright rot90 frame square corner80 corner60 side80 side60"
between="corner90 corner70 side90 side70"
for e in $edits $between; do mkdir -p "$out/copies/$e"; done
export corpus out

# Every fifth photo of the corpus, in name order.
awk -F'\t' '!/^#/ { print $1 }' "$corpus/MANIFEST.txt" | awk -v n="$count" 'NR % 5 == 1 && c < n { print; c++ }' \
    > "$out/picked.txt"

edit_one() { # NAME: all nineteen copies of one photo
    local name=$1 src=$corpus/$1 dst w h s k digits
    local corners=(NorthWest NorthEast SouthEast SouthWest) sides=(West North East South)
    local keep80=(80%x100% 100%x80% 80%x100% 100%x80%) keep60=(60%x100% 100%x60% 60%x100% 100%x60%)
    local keep90=(90%x100% 100%x90% 90%x100% 100%x90%) keep70=(70%x100% 100%x70% 70%x100% 100%x70%)
    read -r w h < <(identify -ping -format '%w %h\n' "$src")
    s=$(( w < h ? w : h ))
    digits=${name//[^0-9]/}
    k=$(( (10#${digits:-0} / 5) % 4 ))
    dst() { printf '%s/copies/%s/%s' "$out" "$1" "$name"; }
    [ -e "$(dst half)" ]   || convert "$src" -resize 50% "$(dst half)"
    [ -e "$(dst w1024)" ]  || convert "$src" -resize 1024x1024 "$(dst w1024)"
    [ -e "$(dst q20)" ]    || convert "$src" -quality 20 "$(dst q20)"
    [ -e "$(dst crop80)" ] || convert "$src" -gravity center -crop 89.443%x89.443%+0+0 +repage "$(dst crop80)"
    [ -e "$(dst crop60)" ] || convert "$src" -gravity center -crop 77.460%x77.460%+0+0 +repage "$(dst crop60)"
    [ -e "$(dst grey)" ]   || convert "$src" -colorspace Gray "$(dst grey)"
    [ -e "$(dst mirror)" ] || convert "$src" -flop "$(dst mirror)"
    [ -e "$(dst bright)" ] || convert "$src" -evaluate multiply 1.3 "$(dst bright)"
    [ -e "$(dst rot90)" ]  || convert "$src" -rotate 90 "$(dst rot90)"
    [ -e "$(dst frame)" ]  || convert "$src" -bordercolor white -border 5% "$(dst frame)"
    [ -e "$(dst square)" ] || convert "$src" -gravity center -crop "${s}x${s}+0+0" +repage "$(dst square)"
    [ -e "$(dst corner80)" ] || convert "$src" -gravity "${corners[k]}" -crop 89.443%x89.443%+0+0 +repage "$(dst corner80)"
    [ -e "$(dst corner60)" ] || convert "$src" -gravity "${corners[(k + 1) % 4]}" -crop 77.460%x77.460%+0+0 +repage "$(dst corner60)"
    [ -e "$(dst side80)" ] || convert "$src" -gravity "${sides[k]}" -crop "${keep80[k]}+0+0" +repage "$(dst side80)"
    [ -e "$(dst side60)" ] || convert "$src" -gravity "${sides[(k + 1) % 4]}" -crop "${keep60[(k + 1) % 4]}+0+0" +repage "$(dst side60)"
    [ -e "$(dst corner90)" ] || convert "$src" -gravity "${corners[(k + 2) % 4]}" -crop 94.868%x94.868%+0+0 +repage "$(dst corner90)"
    [ -e "$(dst corner70)" ] || convert "$src" -gravity "${corners[(k + 3) % 4]}" -crop 83.666%x83.666%+0+0 +repage "$(dst corner70)"
    [ -e "$(dst side90)" ] || convert "$src" -gravity "${sides[(k + 2) % 4]}" -crop "${keep90[(k + 2) % 4]}+0+0" +repage "$(dst side90)"
    [ -e "$(dst side70)" ] || convert "$src" -gravity "${sides[(k + 3) % 4]}" -crop "${keep70[(k + 3) % 4]}+0+0" +repage "$(dst side70)"
}
export -f edit_one
xargs -a "$out/picked.txt" -P "$jobs" -I{} bash -c 'edit_one "$@"' _ {}

# The duplicates folders: of the picked photos whose burst has another shot, the first
# 40 are originals, each with copies by three edits (in turn through the fifteen) and
# one sibling (the bursts folder: every other shot of its burst); then 60 photos of
# bursts none of those belong to.
rm -rf "$out/dups" "$out/bursts" && mkdir -p "$out/dups" "$out/bursts"
awk -F'\t' -v edits="$edits" '
    FILENAME == ARGV[1] && !/^#/ { group[$1] = $9; size[$9]++; members[$9] = members[$9] " " $1; all[++n] = $1 }
    FILENAME == ARGV[2] { picked[++p] = $1 }
    END {
        ne = split(edits, e, " ")
        for (i = 1; i <= p && chosen < 40; i++) {
            g = group[picked[i]]
            if (size[g] < 2 || used[g]) continue
            used[g] = 1; chosen++
            nm = split(members[g], m, " ")
            print "orig\t" picked[i] "\t" chosen
            for (k = 0; k < 3; k++) print "copy\t" e[(3 * chosen + k) % ne + 1] "/" picked[i] "\t" chosen
            sib = 0
            for (k = 1; k <= nm; k++) if (m[k] != picked[i]) print (sib++ ? "burst" : "sibling") "\t" m[k] "\t-"
        }
        for (i = 1; i <= n && other < 60; i++) {
            g = group[all[i]]
            if (used[g]) continue
            used[g] = 1; other++
            print "unrelated\t" all[i] "\t-"
        }
    }' "$corpus/MANIFEST.txt" "$out/picked.txt" > "$out/dups.plan"
: > "$out/dups.tsv"
: > "$out/bursts.tsv"
while IFS=$'\t' read -r kind file group; do
    case $kind in
        copy) src=$out/copies/$file; name=${file%%/*}_${file##*/} ;;
        *)    src=$corpus/$file; name=$file ;;
    esac
    [ "$group" = "-" ] && group=0
    # Files of the dups folder are links to those of the bursts folder where they can be.
    cp "$src" "$out/bursts/$name"
    printf '%s\t%s\t%s\n' "$name" "$group" "${kind/burst/sibling}" >> "$out/bursts.tsv"
    [ "$kind" = burst ] && continue
    ln "$out/bursts/$name" "$out/dups/$name" 2>/dev/null || cp "$src" "$out/dups/$name"
    printf '%s\t%s\t%s\n' "$name" "$group" "$kind" >> "$out/dups.tsv"
done < "$out/dups.plan"
rm -f "$out/dups.plan"
echo "copies: $(wc -l < "$out/picked.txt") photos x 19 edits in $out/copies; dups: $(ls "$out/dups" | wc -l) files;" \
     "bursts: $(ls "$out/bursts" | wc -l) files"
