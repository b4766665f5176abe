#!/bin/sh
# Seed corpora of the packer and unpacker harnesses: real programs made by
# cc65, and their packed streams as the packer harness's own code makes them
# (the first two bytes, the load address, are left out as the tools do).
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
root=$1 common=$3
mkdir -p "$root/pack_fuzz" "$root/unpack_fuzz"
for p in hello tiny; do
    tail -c +3 "$common/$p.prg" > "$root/pack_fuzz/$p.bin"
done
# A hand-made stream: five literals, then a copy of 6 bytes from 5 back.
printf '\040ABCDE\373\006' > "$root/unpack_fuzz/copy.pck"
# Packed programs, when the packer has been built in the main build.
for s in "${SQUEEZER:-}"; do
    [ -n "$s" ] && [ -x "$s" ] || continue
    for p in hello tiny; do
        "$s" "$common/$p.prg" "$root/unpack_fuzz/$p.sqz" > /dev/null
        tail -c +3 "$root/unpack_fuzz/$p.sqz" > "$root/unpack_fuzz/$p.pck"
        rm -f "$root/unpack_fuzz/$p.sqz"
    done
done
