#!/bin/sh
# Seed corpora of the D64 harnesses (diskpull, diskrelabel): real images made
# by cc1541, turned into the harness's input layout (d64fuzz.h): a control
# byte, then track 18 and the others in order, zero tail cut off.
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
root=$1 common=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$root/diskpull_fuzz" "$root/diskrelabel_fuzz"

cc1541 -n "SEED DISK" -f "HELLO" -w "$common/hello.prg" -f "TINY" -w "$common/tiny.prg" \
    -f "TWO WORDS" -w "$common/tiny.prg" "$work/three.d64" > /dev/null
cc1541 -n "SEQ AND PRG" -T SEQ -f "DATA" -w "$common/tiny.prg" -f "PROGRAM" -w "$common/hello.prg" \
    "$work/mixed.d64" > /dev/null
# A full directory sector, so the chain goes on to a second one.
set --
for i in 1 2 3 4 5 6 7 8 9 10; do set -- "$@" -f "FILE$i" -w "$common/tiny.prg"; done
cc1541 -n "MANY" "$@" "$work/many.d64" > /dev/null

# Reorders an image; the control byte is the first argument.
layout()
{
    perl -e '
        my ($control, $in) = @ARGV;
        open(my $f, "<:raw", $in) or die; local $/; my $img = <$f>;
        sub spt { my $t = shift; $t <= 17 ? 21 : $t <= 24 ? 19 : $t <= 30 ? 18 : 17 }
        my @first; my $n = 0; for my $t (1..35) { $first[$t] = $n; $n += spt($t); }
        my @order = (18, grep { $_ != 18 } 1..35);
        my $out = chr($control);
        $out .= substr($img, $first[$_] * 256, spt($_) * 256) for @order;
        $out =~ s/\0+$//;
        binmode STDOUT; print $out;' "$@"
}
for img in three mixed many; do
    layout 0 "$work/$img.d64" > "$root/diskpull_fuzz/$img-entry0"
    layout 5 "$work/$img.d64" > "$root/diskpull_fuzz/$img-entry1-skip"
    layout 40 "$work/$img.d64" > "$root/diskpull_fuzz/$img-entry2-prefix"
    layout 8 "$work/$img.d64" > "$root/diskrelabel_fuzz/$img-entry2"
    layout 65 "$work/$img.d64" > "$root/diskrelabel_fuzz/$img-entry0-long"
done
layout 2 "$work/three.d64" > "$root/diskpull_fuzz/three-cut"
