#!/bin/sh
# Seed corpus of the headstrip harness: cc65-made programs after the
# harness's control byte (default amount, amount 0, amount 9).
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
root=$1 common=$3
out=$root/headstrip_fuzz
mkdir -p "$out"
for p in hello tiny; do
    { printf '\200'; cat "$common/$p.prg"; } > "$out/$p-default"
    { printf '\001'; cat "$common/$p.prg"; } > "$out/$p-none"
    { printf '\003'; cat "$common/$p.prg"; } > "$out/$p-nine"
done
