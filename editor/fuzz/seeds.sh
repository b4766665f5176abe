#!/bin/sh
# Seed corpora of the editor's fuzz harnesses: the demo level and names.txt
# of sample/ (written by the editor's own samplegen) and the level of a fresh
# start saved the way the editor saves it, turned into each harness's input
# layout (see the harness sources).
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
root=$1
# The level file extensions in the level file table's order (the build
# writes them from the table).
extensions=$(cat "$2/lib/levelfile/levelfiles.txt")
[ -n "$extensions" ] || { echo "seeds.sh: no level file extensions in $2/lib/levelfile/levelfiles.txt" >&2; exit 1; }
top=$(cd "$(dirname "$0")/../.." && pwd)
sample=$top/sample
mkdir -p "$root/names_fuzz" "$root/level_fuzz" "$root/levelfile_fuzz" "$root/leveldraw_fuzz"

# names.txt: the sample's, and one with comments, a long line and no end marker.
[ -f "$sample/names.txt" ] && cp "$sample/names.txt" "$root/names_fuzz/sample.txt"
{
    printf '; actors\nPLAYER\n ignored\nROBOT\nend\nPISTOL\nend\n'
    printf 'A name far longer than the seventy-nine characters that fit into one entry buffer of the list\n'
    printf 'end\nATTR\nend\nM1\nM2\n'
} > "$root/names_fuzz/edges.txt"

# One container: control bytes, then the eight files as length + bytes.
container()
{
    perl -e '
        my ($control, $base, @extensions) = @ARGV;
        my $out = pack("C6", split(/,/, $control));
        for my $ext (@extensions) {
            my $f = "$base.$ext";
            if (open(my $h, "<:raw", $f)) { local $/; my $d = <$h>; $out .= pack("v", length $d) . $d; }
            else { $out .= pack("v", 65535); }
        }
        binmode STDOUT; print $out;' "$@" $extensions
}
if [ -f "$sample/demo.map" ]; then
    container 0,1,0,0,10,6 "$sample/demo" > "$root/level_fuzz/demo"
    container 3,7,200,200,20,12 "$sample/demo" > "$root/level_fuzz/demo-zone3-scrolled"
    cp "$root/level_fuzz/demo" "$root/level_fuzz/demo-zone3-scrolled" "$root/leveldraw_fuzz/"
    { printf '\000\000\002\001'; cat "$sample/demo.map"; } > "$root/levelfile_fuzz/demo-map"
    { printf '\001\000\000\002'; cat "$sample/demo.blk"; } > "$root/levelfile_fuzz/demo-blocks"
    { printf '\002\000\000\000'; cat "$sample/demo.chr"; } > "$root/levelfile_fuzz/demo-chars"
    { printf '\002\360\001\000'; cat "$sample/demo.chr"; } > "$root/levelfile_fuzz/demo-chars-at240"
fi
# Small files: a 12x6 map of blocks 0-3, two blocks, one char.
perl -e 'binmode STDOUT; print "\0\0\0\014\006\0\0\110", join("", map { chr($_ % 4) } 0..71)' \
    > "$root/levelfile_fuzz/small-map"
printf '\001\000\000\001\000\000\040\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' \
    > "$root/levelfile_fuzz/small-blocks"
printf '\002\005\000\000\074\102\231\245\201\245\102\074' > "$root/levelfile_fuzz/small-char"
