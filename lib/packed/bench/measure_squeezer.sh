#!/bin/sh
# Packing speed on 64 KB of real C64 code: compiles cc65's sample programs
# for the C64, joins them to 64 KB and runs the packer benchmark on it.
# usage: measure_squeezer.sh <packed_bench>
set -e
bench=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
for s in ascii enumdevdir fire gunzip65 hello mandelbrot mousedemo nachtm plasma sieve tgidemo; do
    cp "/usr/share/cc65/samples/$s.c" . && cl65 -t c64 -O -o "$s.prg" "$s.c" >/dev/null 2>&1 || continue
    tail -c +3 "$s.prg" >>code.bin
done
while [ "$(wc -c <code.bin)" -lt 65536 ]; do cat code.bin code.bin | head -c 65536 >more.bin; mv more.bin code.bin; done
PACKED_BENCH_FILE="$dir/code.bin" "$bench" --benchmark_filter=.
