#!/usr/bin/env bash
# bench/make-copies.sh CORPUS OUTDIR [COUNT]
#
# Makes the edited sets that bench_copies measures, from the photo corpus of
# make-photo-corpus.sh (its photos/MANIFEST.txt names the bursts):
#
#   OUTDIR/copies/EDIT/photo_N.jpg   COUNT photos (default 200, every fifth of the
#                                    corpus), each edited eleven ways (EDIT below)
#   OUTDIR/dups/                     a folder for duplicate precision and recall:
#                                    originals, two or three edited copies of each,
#                                    a burst sibling of each (another shot of the same
#                                    burst, not a copy) and unrelated photos;
#                                    OUTDIR/dups.tsv names the copy group of every file
#                                    (files alone in their group are no copies)
#
# The edits: half (50 %), w1024 (1024 pixels on the longer side), q20 (JPEG quality
# 20), crop80 and crop60 (centred crops keeping 80 % and 60 % of the area), grey,
# mirror, bright (brightness x1.3), rot90, frame (a white frame of 5 % of each side),
# square (the largest centred square). Needs ImageMagick's convert and identify.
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
edits="half w1024 q20 crop80 crop60 grey mirror bright rot90 frame square"
for e in $edits; do mkdir -p "$out/copies/$e"; done
export corpus out

# Every fifth photo of the corpus, in name order.
awk -F'\t' '!/^#/ { print $1 }' "$corpus/MANIFEST.txt" | awk -v n="$count" 'NR % 5 == 1 && c < n { print; c++ }' \
    > "$out/picked.txt"

edit_one() { # NAME: all eleven copies of one photo
    local name=$1 src=$corpus/$1 dst w h s
    read -r w h < <(identify -ping -format '%w %h\n' "$src")
    s=$(( w < h ? w : h ))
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
}
export -f edit_one
xargs -a "$out/picked.txt" -P "$jobs" -I{} bash -c 'edit_one "$@"' _ {}

# The duplicates folder: of the picked photos whose burst has another shot, the first
# 40 are originals, each with copies by three edits (in turn through the eleven) and
# one sibling; then 60 photos of bursts none of those belong to.
rm -rf "$out/dups" && mkdir -p "$out/dups"
awk -F'\t' -v edits="$edits" '
    FILENAME == ARGV[1] && !/^#/ { group[$1] = $9; size[$9]++; members[$9] = members[$9] " " $1; all[++n] = $1 }
    FILENAME == ARGV[2] { picked[++p] = $1 }
    END {
        ne = split(edits, e, " ")
        for (i = 1; i <= p && chosen < 40; i++) {
            g = group[picked[i]]
            if (size[g] < 2 || used[g]) continue
            used[g] = 1; chosen++
            split(members[g], m, " ")
            sib = (m[1] == picked[i]) ? m[2] : m[1]
            print "orig\t" picked[i] "\t" chosen
            for (k = 0; k < 3; k++) print "copy\t" e[(3 * chosen + k) % ne + 1] "/" picked[i] "\t" chosen
            print "sibling\t" sib "\t-"
        }
        for (i = 1; i <= n && other < 60; i++) {
            g = group[all[i]]
            if (used[g]) continue
            used[g] = 1; other++
            print "unrelated\t" all[i] "\t-"
        }
    }' "$corpus/MANIFEST.txt" "$out/picked.txt" > "$out/dups.plan"
: > "$out/dups.tsv"
while IFS=$'\t' read -r kind file group; do
    case $kind in
        copy) src=$out/copies/$file; name=${file%%/*}_${file##*/} ;;
        *)    src=$corpus/$file; name=$file ;;
    esac
    cp "$src" "$out/dups/$name"
    [ "$group" = "-" ] && group=0
    printf '%s\t%s\t%s\n' "$name" "$group" "$kind" >> "$out/dups.tsv"
done < "$out/dups.plan"
rm -f "$out/dups.plan"
echo "copies: $(wc -l < "$out/picked.txt") photos x 11 edits in $out/copies; dups: $(ls "$out/dups" | wc -l) files"
