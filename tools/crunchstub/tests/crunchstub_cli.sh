#!/bin/sh
# crunchstub command line: usage, messages, packed.bin, the assembler's
# arguments and exit status, start address forms, names with blanks.
# usage: crunchstub_cli.sh <crunchstub> <depack.s>
set -u
crunchstub=$1
depack=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
cp "$depack" depack.s
fails=0

fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }
# the assembler command line crunchstub printed
cmdline() { grep '^dasm ' out.txt; }

printf '\001\010' >a300.prg
i=0; while [ $i -lt 300 ]; do printf A; i=$((i + 1)); done >>a300.prg
stream=f8414141fd03fa06f40ce818d03003a060406c

printf 'Packs a .prg file and adds depacker\nUsage: crunchstub <inprg> <outprg> <startadr>\n' >usage.txt
for args in "" "a300.prg" "a300.prg out.prg"; do
    # shellcheck disable=SC2086
    "$crunchstub" $args >out.txt 2>&1
    rc=$?
    [ $rc -eq 1 ] || fail "usage ($args): exit $rc"
    cmp -s out.txt usage.txt || fail "usage text ($args)"
done

# A full run: messages in order, packed.bin, the assembler's arguments.
printf 'junk that must go' >packed.bin
"$crunchstub" a300.prg out.prg 801 >out.txt 2>&1
rc=$?
[ $rc -eq 0 ] || fail "300 bytes: exit $rc"
[ "$(hex packed.bin)" = "$stream" ] || fail "packed.bin: $(hex packed.bin)"
head -n 5 out.txt >head.txt
printf 'Step 1: packing...\n\nOriginal size:300 Packed size:19\nStep 2: assembling...\ndasm depack.s -oout.prg -v3 -p3 -DPACKLEN=$0013 -DLOADADR=$0801 -DSTARTADR=$0801\n' >want.txt
cmp -s head.txt want.txt || { fail "messages"; diff want.txt head.txt; }
[ -s out.prg ] || fail "no program written"
[ "$(od -An -tx1 -N2 out.prg | tr -d ' ')" = "0108" ] || fail "program does not load at \$0801"

# Start address forms: all give 0801.
for s in 801 0801 0x801 0X0801 "  801" +801 -f7ff 10801 801zz; do
    "$crunchstub" a300.prg out.prg "$s" >out.txt 2>&1 || fail "start '$s': exit $?"
    case "$(cmdline)" in
        *" -DSTARTADR=\$0801") ;;
        *) fail "start '$s': $(cmdline)" ;;
    esac
done
"$crunchstub" a300.prg out.prg 0 >out.txt 2>&1
case "$(cmdline)" in *" -DSTARTADR=\$0000") ;; *) fail "start 0: $(cmdline)" ;; esac
"$crunchstub" a300.prg out.prg C000 >out.txt 2>&1
case "$(cmdline)" in *" -DSTARTADR=\$c000") ;; *) fail "lower case: $(cmdline)" ;; esac
"$crunchstub" a300.prg out.prg zz >out.txt 2>&1
rc=$?
[ $rc -eq 1 ] || fail "bad start address: exit $rc"
[ "$(cat out.txt)" = "Start address must be a hexadecimal number!" ] || fail "bad start: $(cat out.txt)"

# A destination with blanks reaches the assembler as one argument.
"$crunchstub" a300.prg out.prg 801 >out.txt 2>&1
"$crunchstub" a300.prg "my program.prg" 801 >out.txt 2>&1 || fail "blanks: exit $?"
[ -s "my program.prg" ] || fail "blanks: no 'my program.prg'"
cmp -s "my program.prg" out.prg || fail "blanks: different program"

# Printed lines come before the assembler's own in a pipe.
"$crunchstub" a300.prg out.prg 801 2>&1 | cat >out.txt
first_dasm=$(grep -n 'START OF PASS' out.txt | head -n 1 | cut -d: -f1)
cmd_line=$(grep -n '^dasm ' out.txt | cut -d: -f1)
[ -n "$first_dasm" ] && [ -n "$cmd_line" ] && [ "$cmd_line" -lt "$first_dasm" ] || fail "pipe order"

# More than 65535 packed bytes: five digits; the assembler refuses, and its
# exit status is crunchstub's.
# Loaded at $0101 so that it still ends below $ffff.
awk 'BEGIN { srand(5); printf "%c%c", 1, 1; for (i = 0; i < 65000; i++) printf "%c", int(rand() * 256) }' >big.prg
"$crunchstub" big.prg big.out 801 >out.txt 2>&1
rc=$?
case "$(cmdline)" in *" -DPACKLEN=\$1"[0-9a-f][0-9a-f][0-9a-f][0-9a-f]" "*) ;; *) fail "five digits: $(cmdline)" ;; esac
dasm depack.s -obig2.out -v3 -p3 "$(cmdline | tr ' ' '\n' | grep PACKLEN)" -DLOADADR=\$0101 -DSTARTADR=\$0801 >/dev/null 2>&1
want=$?
[ $want -ne 0 ] || fail "dasm accepted a packed stream that cannot load"
[ $rc -eq $want ] || fail "exit status $rc, assembler's $want"

# The assembler's failure status is passed on.
mkdir broken && cd broken || exit 1
printf '        processor 6502\n        org $0801\n        lda undefined_label\n' >depack.s
"$crunchstub" ../a300.prg out.prg 801 >out.txt 2>&1
rc=$?
dasm depack.s -ox.prg -v3 -p3 >/dev/null 2>&1
want=$?
[ $rc -ne 0 ] && [ $rc -eq $want ] || fail "broken depacker: exit $rc, assembler's $want"
cd .. || exit 1

# Errors of crunchstub itself.
PATH=/nonexistent "$crunchstub" a300.prg out.prg 801 >out.txt 2>&1
rc=$?
[ $rc -eq 1 ] || fail "no assembler: exit $rc"
grep -q "^Can't start assembler dasm" out.txt || fail "no assembler: $(tail -n 1 out.txt)"
"$crunchstub" missing.prg out.prg 801 >out.txt 2>&1
[ $? -eq 1 ] && [ "$(cat out.txt)" = "Can't open source!" ] || fail "missing source: $(cat out.txt)"
printf '\001' >one.prg
"$crunchstub" one.prg out.prg 801 >out.txt 2>&1
[ $? -eq 1 ] && [ "$(cat out.txt)" = "Out of memory!" ] || fail "one-byte source: $(cat out.txt)"
mkdir nopack && cd nopack && mkdir packed.bin
"$crunchstub" ../a300.prg out.prg 801 >out.txt 2>&1
[ $? -eq 1 ] && [ "$(cat out.txt)" = "Can't create packed data file!" ] || fail "packed.bin: $(cat out.txt)"
cd .. || exit 1

[ $fails -eq 0 ] && echo "all crunchstub checks passed"
exit $((fails != 0))
