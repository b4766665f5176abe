#!/bin/sh
# Seed corpus of the bankgrab harness: memory dumps with cc65-made programs
# at their load addresses, a full 64 KB one and a short one, after the
# harness's control byte.
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
root=$1 common=$3
out=$root/bankgrab_fuzz
mkdir -p "$out"
dump()
{
    perl -e '
        my ($size, @prgs) = @ARGV; my $mem = "\0" x $size;
        for my $p (@prgs) {
            open(my $f, "<:raw", $p) or die; local $/; my $d = <$f>;
            my $at = unpack("v", $d); my $body = substr($d, 2);
            substr($mem, $at, length $body) = $body if $at + length $body <= $size;
        }
        binmode STDOUT; print $mem;' "$@"
}
{ printf '\000'; dump 65536 "$common/hello.prg" "$common/tiny.prg"; } > "$out/full-bank0"
{ printf '\013'; dump 65536 "$common/hello.prg" "$common/tiny.prg"; } > "$out/full-bank3-colour0"
{ printf '\002'; dump 4096 "$common/hello.prg"; } > "$out/short-bank2"
