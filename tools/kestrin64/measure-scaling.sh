#!/bin/sh
# Shows that kestrin64's time grows linearly with the size of its input:
# converts pictures of growing size (noise made by netpbm, packed and not)
# and hand-made worst cases (bodies that unpack to the largest picture
# they can hold), and prints the time per input byte for each. The figure
# should stay about the same down each column of sizes.
#
#   tools/kestrin64/measure-scaling.sh path/to/kestrin64
#
# Needs netpbm, python3 (for the hand-made files) and GNU time.
set -e
tool=$(realpath "${1:?usage: $0 path/to/kestrin64}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Nanoseconds for converting $1: the best of three runs, as other work on
# the machine only ever adds time.
timeit() {
    best=0
    for run in 1 2 3; do
        start=$(date +%s%N)
        "$tool" "$1" out.prg /w4 /h3 >/dev/null || true
        end=$(date +%s%N)
        t=$((end - start))
        if [ $best -eq 0 ] || [ $t -lt $best ]; then best=$t; fi
    done
    echo $best
}

report() {
    size=$(stat -c %s "$2")
    ns=$(timeit "$2")
    awk -v name="$1" -v size="$size" -v ns="$ns" \
        'BEGIN { printf "%-28s %10d bytes %8d us %8.2f ns/byte\n", name, size, ns / 1000, ns / size }'
}

# A packed 1-plane ILBM whose body is nothing but runs of 128: the most
# pixels a body of this size can describe.
worstcase() {
    rows=$1
    python3 - "$rows" >"$2" <<'PY'
import struct, sys
rows = int(sys.argv[1])
width = 65520                        # 4095 words per plane row
body = b'\x81\xff' * ((rows * 8190 + 127) // 128)
bmhd = struct.pack('>HHhhBBBBHBBHH', width, rows, 0, 0, 1, 0, 1, 0, 0, 10, 11, width, rows)
chunks = b'BMHD' + struct.pack('>I', len(bmhd)) + bmhd + b'BODY' + struct.pack('>I', len(body)) + body
sys.stdout.buffer.write(b'FORM' + struct.pack('>I', 4 + len(chunks)) + b'ILBM' + chunks)
PY
}

for scale in 1 2 4 8; do
    w=$((480 * scale)) h=$((315 * scale))
    pgmnoise -randomseed=1 -maxval 15 $w $h | pgmtoppm white >noise.ppm
    ppmtoilbm -quiet -mp 8 -nocompress noise.ppm >plain.lbm
    ppmtoilbm -quiet -mp 8 -compress noise.ppm >packed.lbm
    report "noise ${w}x${h} plain" plain.lbm
    report "noise ${w}x${h} packed" packed.lbm
done
for rows in 256 512 1024 2048 65535; do
    worstcase $rows worst.lbm
    report "runs only, 65520x$rows" worst.lbm
done

# Memory: only the sprite grid's corner of a picture is kept, so the peak
# stays near the size of the file even for the largest picture (the whole
# 65520 x 65535 picture would take 4 GB).
peak=$( { /usr/bin/time -f %M "$tool" worst.lbm out.prg /w4 /h3 >/dev/null; } 2>&1 | tail -1)
echo "peak memory for 65520x65535 ($(stat -c %s worst.lbm) bytes): $peak KB"
