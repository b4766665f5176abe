#!/bin/sh
# Seed corpus of the kestrin64 harness: ILBM pictures made by netpbm's
# ppmtoilbm (planar, plain and run-length packed) and a small chunky PBM
# written byte by byte, each after the harness's four control bytes.
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
root=$1 common=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$root/kestrin64_fuzz
mkdir -p "$out"
ppmtoilbm "$common/seed.ppm" > "$work/plain.lbm" 2>/dev/null
ppmtoilbm -compress "$common/seed.ppm" > "$work/packed.lbm" 2>/dev/null
ppmtoilbm -maxplanes 2 "$common/base.ppm" > "$work/twoplanes.lbm" 2>/dev/null || true
# 4x2 chunky picture, 8 planes, unpacked body.
printf 'FORM\000\000\000\060PBM BMHD\000\000\000\024\000\004\000\002\000\000\000\000\010\000\000\000\000\000\001\001\000\004\000\002BODY\000\000\000\010\001\002\003\000\000\001\002\003' \
    > "$work/chunky.pbm"
for p in plain packed twoplanes chunky; do
    [ -s "$work/$p.lbm" ] || [ -s "$work/$p.pbm" ] || continue
    src=$work/$p.lbm; [ -f "$src" ] || src=$work/$p.pbm
    { printf '\002\002\000\041'; cat "$src"; } > "$out/$p-multi"
    { printf '\001\001\063\000'; cat "$src"; } > "$out/$p-single-raw"
done
