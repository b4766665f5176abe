#!/bin/sh
# squeezer command line: usage, messages, exit codes, raw switch, same file.
# usage: squeezer_cli.sh <squeezer>
set -u
squeezer=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fails=0

fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# expect <name> <exit> <expected stdout file> -- command...
expect() {
    name=$1 want=$2 wantout=$3
    shift 4
    "$@" >out.txt 2>err.txt
    rc=$?
    [ "$rc" -eq "$want" ] || fail "$name: exit $rc, wanted $want"
    cmp -s out.txt "$wantout" || { fail "$name: output differs"; diff "$wantout" out.txt | head -5; }
}

hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# 300 bytes "A" behind load address $0801.
printf '\001\010' >a300.prg
i=0; while [ $i -lt 300 ]; do printf A; i=$((i + 1)); done >>a300.prg
stream=f8414141fd03fa06f40ce818d03003a060406c

printf 'Usage: squeezer <inprg> <outprg> <switches>\nNOTE! These can be the same file!\nUse /r switch for raw data (no start address)\n' >usage.txt
expect "no arguments" 1 usage.txt -- "$squeezer"
expect "one argument" 1 usage.txt -- "$squeezer" a300.prg

printf '\nOriginal size:300 Packed size:19\n' >rep300.txt
expect "pack with load address" 0 rep300.txt -- "$squeezer" a300.prg out.prg
[ "$(hex out.prg)" = "0108$stream" ] || fail "packed file: $(hex out.prg)"

# Raw: the whole file is data, the output starts with a flag byte.
tail -c 300 a300.prg >a300.raw
for sw in /r -r /R -R -rest; do
    rm -f raw.out
    expect "raw switch $sw" 0 rep300.txt -- "$squeezer" a300.raw raw.out "$sw"
    [ "$(hex raw.out)" = "$stream" ] || fail "raw switch $sw: $(hex raw.out)"
done
# Any argument counts, a file name too.
cp a300.raw ./-raw
expect "file name as raw switch" 0 rep300.txt -- "$squeezer" -raw raw.out
[ "$(hex raw.out)" = "$stream" ] || fail "file name switch: $(hex raw.out)"
# Other switches are ignored.
expect "other switch" 0 rep300.txt -- "$squeezer" a300.prg other.out -x /q
cmp -s other.out out.prg || fail "other switch changed the output"

# Two bytes: only the load address.
printf '\001\010' >two.prg
printf '\nOriginal size:0 Packed size:0\n' >rep0.txt
expect "load address only" 0 rep0.txt -- "$squeezer" two.prg two.out
[ "$(hex two.out)" = "0108" ] || fail "two-byte source: $(hex two.out)"

# Errors.
printf 'Out of memory!\n' >oom.txt
printf '\001' >one.prg
expect "one-byte source" 1 oom.txt -- "$squeezer" one.prg x.out
: >empty.prg
expect "empty source" 1 oom.txt -- "$squeezer" empty.prg x.out
printf "Can't open source!\n" >nosrc.txt
expect "missing source" 1 nosrc.txt -- "$squeezer" missing.prg x.out
printf "Can't open destination!\n" >nodst.txt
expect "destination in a missing folder" 1 nodst.txt -- "$squeezer" a300.prg nodir/x.out

# Same file: replaced by its packed form.
cp a300.prg same.prg
expect "same file" 0 rep300.txt -- "$squeezer" same.prg same.prg
cmp -s same.prg out.prg || fail "same file: $(hex same.prg)"

# Progress: 8 groups of 8 literals write one dot, flushed before the report.
awk 'BEGIN { printf "%c%c", 0, 16; for (i = 0; i < 64; i++) printf "%c", i + 32 }' >lit64.prg
printf '.\nOriginal size:64 Packed size:72\n' >rep64.txt
expect "progress dot" 0 rep64.txt -- "$squeezer" lit64.prg lit64.out

[ $fails -eq 0 ] && echo "all squeezer checks passed"
exit $((fails != 0))
