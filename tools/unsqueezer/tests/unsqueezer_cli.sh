#!/bin/sh
# unsqueezer command line: usage, trace, messages, hostile streams, same file.
# usage: unsqueezer_cli.sh <unsqueezer> <squeezer>
set -u
unsqueezer=$1
squeezer=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fails=0

fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# run <name> <exit> -- command...: output in out.txt
run() {
    name=$1 want=$2
    shift 3
    "$@" >out.txt 2>err.txt
    rc=$?
    [ "$rc" -eq "$want" ] || fail "$name: exit $rc, wanted $want"
}
lastline() { tail -n 1 out.txt; }

printf 'Usage: unsqueezer <inprg> <outprg>\nNOTE! These can be the same file!\n' >usage.txt
run "no arguments" 1 -- "$unsqueezer"
cmp -s out.txt usage.txt || fail "usage text"
run "one argument" 1 -- "$unsqueezer" x
cmp -s out.txt usage.txt || fail "usage text (one argument)"

# 300 bytes "A": seven copies, 37 dot lines, sizes 19 and 300.
printf '\001\010' >a300.prg
i=0; while [ $i -lt 300 ]; do printf A; i=$((i + 1)); done >>a300.prg
"$squeezer" a300.prg a300.pk >/dev/null || fail "squeezer"
run "unpack 300" 0 -- "$unsqueezer" a300.pk a300.out
cmp -s a300.out a300.prg || fail "300 bytes not restored"
[ "$(head -n 1 out.txt)" = "Fucking up..." ] || fail "first line: $(head -n 1 out.txt)"
[ "$(sed -n 2p out.txt)" = "String of pos 0 len 3" ] || fail "first trace: $(sed -n 2p out.txt)"
[ "$(grep -c '^String of pos' out.txt)" = 7 ] || fail "trace lines: $(grep -c '^String of pos' out.txt)"
[ "$(grep -c '^String of pos 0 len 108$' out.txt)" = 1 ] || fail "last trace line"
[ "$(grep -c '^\.$' out.txt)" = 37 ] || fail "dot lines: $(grep -c '^\.$' out.txt)"
[ "$(tail -n 2 out.txt | tr '\n' '|')" = "|Packed size:19 Original size:300|" ] || fail "report: $(tail -n 2 out.txt)"

# A stream ending right after a flag byte: decoding ends there.
printf '\000\300\000ABCDEFGH\377' >flagend.pk
run "flag byte at the end" 0 -- "$unsqueezer" flagend.pk flagend.out
[ "$(hex flagend.out)" = "00c04142434445464748" ] || fail "flag at end: $(hex flagend.out)"

# Raw files are taken as having a load address.
printf '\000ABC' >raw.pk
run "raw packed file" 0 -- "$unsqueezer" raw.pk raw.out
[ "$(hex raw.out)" = "004143" ] || fail "raw: $(hex raw.out)"

# Errors keep an existing destination intact: check with source = destination.
# hostile <name> <message> <printf bytes>
hostile() {
    printf "$3" >bad.pk
    cp bad.pk keep.pk
    run "$1" 1 -- "$unsqueezer" bad.pk bad.pk
    [ "$(lastline)" = "$2" ] || fail "$1: message '$(lastline)'"
    cmp -s bad.pk keep.pk || fail "$1: source destroyed"
}
hostile "empty stream" "Packed data is empty!" '\001\010'
hostile "copy cut off" "Packed data cut off in the middle of an item!" '\001\010\002A\377'
hostile "copy before start" "Copy reaches before the start of the data!" '\001\010\002A\000\003'
hostile "copy before start at once" "Copy reaches before the start of the data!" '\001\010\001\377\003'
# One literal and 257 copies of 255 fill 65536 bytes; a 258th copy overflows.
{
    printf '\001\010\376Z'
    k=0
    while [ $k -lt 7 ]; do printf '\377\377'; k=$((k + 1)); done
    g=0
    while [ $g -lt 31 ]; do
        printf '\377'
        k=0; while [ $k -lt 8 ]; do printf '\377\377'; k=$((k + 1)); done
        g=$((g + 1))
    done
    printf '\003\377\377\377\377'
} >full.pk
run "64 KB" 0 -- "$unsqueezer" full.pk full.out
[ "$(wc -c <full.out)" -eq 65538 ] || fail "64 KB: $(wc -c <full.out) bytes"
[ "$(lastline)" = "Packed size:548 Original size:65536" ] || fail "64 KB report: $(lastline)"
# The last group holds two copies (flag 0x03); give it a third.
head -c $(( $(wc -c <full.pk) - 5 )) full.pk >over.pk
printf '\007\377\377\377\377\377\003' >>over.pk
cp over.pk keep.pk
run "beyond 64 KB" 1 -- "$unsqueezer" over.pk over.pk
[ "$(lastline)" = "Unpacked data longer than 65536 bytes!" ] || fail "beyond 64 KB: '$(lastline)'"
cmp -s over.pk keep.pk || fail "beyond 64 KB: source destroyed"

printf 'Out of memory - source!\n' >oom.txt
printf '\001' >one.pk
run "one-byte source" 1 -- "$unsqueezer" one.pk x.out
cmp -s out.txt oom.txt || fail "one-byte source message"
run "missing source" 1 -- "$unsqueezer" missing.pk x.out
[ "$(cat out.txt)" = "Can't open source!" ] || fail "missing source message"
run "destination in a missing folder" 1 -- "$unsqueezer" a300.pk nodir/x.out
[ "$(lastline)" = "Can't open destination!" ] || fail "destination message: $(lastline)"

# Same file: replaced by the unpacked program.
cp a300.pk same.prg
run "same file" 0 -- "$unsqueezer" same.prg same.prg
cmp -s same.prg a300.prg || fail "same file not restored"

[ $fails -eq 0 ] && echo "all unsqueezer checks passed"
exit $((fails != 0))
