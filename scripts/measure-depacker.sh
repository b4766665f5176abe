#!/bin/sh
# Measures the self-extracting depacker (tools/crunchstub/depack.s) against
# an older one on the eleven programs compiled from cc65's C64 samples, in
# the sim65 6502 simulator (through the depacker test's own harness), and
# prints a Markdown table per program: the depacker's size, the cycles per
# unpacked byte from the SYS to the jump to the program (whole run) and of
# the unpacking loop alone (the program loaded above its packed data), and
# the time from the start of loading to the program's start, loading the
# file at 400 bytes a second and unpacking at 985,248 cycles a second.
#
#   scripts/measure-depacker.sh [build folder]     (default: build)
#   OLD_DEPACKER_REV=<git revision>                (default: a16c7e2, the
#                                                   last with the 808-byte one)
# Takes about five seconds.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
rev=${OLD_DEPACKER_REV:-a16c7e2}
test=$build/tools/crunchstub/depack_test
[ -x "$test" ] || { echo "build depack_test first: cmake --build $build --target depack_test" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM
git -C "$top" show "$rev:tools/crunchstub/depack.s" >"$tmp/old.s"

run() {  # label, then the depacker's environment
    label=$1
    shift
    env "$@" "$test" --gtest_filter=Depacker.RealPrograms >"$tmp/$label.txt" 2>&1 || {
        cat "$tmp/$label.txt" >&2
        echo "the $label depacker failed" >&2
        exit 1
    }
    grep '^  measure ' "$tmp/$label.txt" | sed "s/^  measure /$label /"
}
{
    run old DEPACK_S="$tmp/old.s"
    run new
} >"$tmp/all.txt"

awk -v rev="$rev" '
    { n[$2] = $3; file[$1, $2] = $4; dep[$1, $2] = $5; cyc[$1, $2] = $6; loop[$1, $2] = $7
      if ($1 == "new") order[++count] = $2 }
    function secs(w, p) { return file[w, p] / 400 + cyc[w, p] / 985248 }
    END {
        printf "Old depacker: git %s, %d bytes; new: the working tree, %d bytes.\n\n", rev,
               dep["old", order[1]], dep["new", order[1]]
        print "| program | bytes | old: cycles/byte (loop) | new: cycles/byte (loop) | old: load + unpack | new: load + unpack | saved |"
        print "|---|---:|---:|---:|---:|---:|---:|"
        for (k = 1; k <= count; k++) {
            p = order[k]
            printf "| %s | %d | %.1f (%.1f) | %.1f (%.1f) | %.2f s | %.2f s | %.2f s |\n", p, n[p],
                   cyc["old", p] / n[p], loop["old", p] / n[p], cyc["new", p] / n[p], loop["new", p] / n[p],
                   secs("old", p), secs("new", p), secs("old", p) - secs("new", p)
            for (w = 0; w < 2; w++) {
                x = w ? "new" : "old"
                tc[x] += cyc[x, p]; tl[x] += loop[x, p]; tt[x] += secs(x, p); size[x] = dep[x, p]
            }
            tn += n[p]
        }
        printf "| all %d | %d | %.1f (%.1f) | %.1f (%.1f) | %.2f s | %.2f s | %.2f s |\n\n", count, tn,
               tc["old"] / tn, tl["old"] / tn, tc["new"] / tn, tl["new"] / tn, tt["old"], tt["new"], tt["old"] - tt["new"]
        printf "Bytes added to the file (BASIC line included): old %d, new %d.\n", size["old"], size["new"]
    }' "$tmp/all.txt"
