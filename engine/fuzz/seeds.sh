#!/bin/sh
# Seed corpora of the engine's fuzz harnesses.
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
# The editor's own data image and resource files (made by the build from
# their pixel art) are real data, sprite and palette files; small files of
# each kind are written here byte by byte; the engine's regression fixtures
# join the corpus of their kind.
set -e
root=$1 build=$2
here=$(cd "$(dirname "$0")" && pwd)
for h in datafile sprite tile palette rawsample; do mkdir -p "$root/${h}_fuzz"; done
data=$build/editor/data
[ -f "$data/EDITOR.DAT" ] && cp "$data/EDITOR.DAT" "$root/datafile_fuzz/editor.dat"
[ -f "$data/EDITOR.SPR" ] && cp "$data/EDITOR.SPR" "$root/sprite_fuzz/editor.spr"
[ -f "$data/EDITFONT.SPR" ] && cp "$data/EDITFONT.SPR" "$root/sprite_fuzz/editfont.spr"
[ -f "$data/EDITOR.PAL" ] && cp "$data/EDITOR.PAL" "$root/palette_fuzz/editor.pal"

# Two entries, "A.BIN" (4 bytes) and "B" (3 bytes).
printf 'DAT!\002\000\000\000\062\000\000\000\004\000\000\000A.BIN\000\000\000\000\000\000\000\000\066\000\000\000\003\000\000\000B\000\000\000\000\000\000\000\000\000\000\000\000abcdxyz' \
    > "$root/datafile_fuzz/two.dat"
# One sprite 4x2, hot spot (1,1): a literal row, then a transparent run and two pixels.
printf '\001\000\000\000\004\000\002\000\001\000\001\000\000\000\000\000\004\001\002\003\004\377\202\002\005\006\377\000' \
    > "$root/sprite_fuzz/small.spr"
# Two 4x2 tiles: one coded, one raw.
printf '\002\000\000\000\004\000\000\000\002\000\000\000\000\000\000\000\000\000\000\000\001\000\000\000\014\000\000\000\004\001\002\003\004\377\202\002\005\006\377\000\001\002\003\004\005\006\007\010' \
    > "$root/tile_fuzz/small.til"
# A grey ramp.
i=0; : > "$root/palette_fuzz/ramp.pal"
while [ $i -lt 256 ]; do v=$((i / 4)); printf "\\$(printf %03o $v)\\$(printf %03o $v)\\$(printf %03o $v)" >> "$root/palette_fuzz/ramp.pal"; i=$((i + 1)); done
# Loop from byte 2, whole file; then a loop start past the end of 5 bytes.
printf '\002\000\000\000\000\000\000\000\000\040\100\140\177\140\100\040\000\340\300\240\201' > "$root/rawsample_fuzz/wave.raw"
printf '\010\000\000\000\003\000\000\000\001\002\003\004\005' > "$root/rawsample_fuzz/late-loop.raw"

for f in "$here"/../tests/data/fuzz/*; do
    [ -f "$f" ] || continue
    case $f in
        *.til) cp "$f" "$root/tile_fuzz/" ;;
        *.spr) cp "$f" "$root/sprite_fuzz/" ;;
        *.pal) cp "$f" "$root/palette_fuzz/" ;;
        *.dat) cp "$f" "$root/datafile_fuzz/" ;;
        *.raw) cp "$f" "$root/rawsample_fuzz/" ;;
    esac
done
