#!/bin/sh
# Seed corpora of the levelport harnesses: PNG pictures made by netpbm (RGB
# and palette, plain and interlaced), levelport's picture of the demo level
# and hostile pictures made byte by byte; Tiled maps, XML and JSON, in each
# tile encoding with actors, doors and zones, and with their layers in
# nested groups.
#   seeds.sh <corpus root> <fuzz build dir> <common seed dir>
set -e
root=$1
top=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
png=$root/importpng_fuzz
tmx=$root/importtmx_fuzz
mkdir -p "$png" "$tmx"

# A 64 x 32 picture of C64 blue and white, and one slightly off.
ppm()
{
    echo "P3 64 32 255"
    y=0
    while [ $y -lt 32 ]; do
        x=0
        while [ $x -lt 64 ]; do
            if [ $(( (x / 2 + y) % 5 )) -eq 0 ]; then echo "$1"; else echo "$2"; fi
            x=$((x + 1))
        done
        y=$((y + 1))
    done
}
ppm "255 255 255" "64 48 165" > "$work/exact.ppm"
ppm "250 250 245" "70 50 160" > "$work/near.ppm"
pnmtopng "$work/exact.ppm" > "$work/exact.png" 2>/dev/null
pnmtopng -interlace "$work/near.ppm" > "$work/interlaced.png" 2>/dev/null
pnmtopng -force "$work/near.ppm" > "$work/rgb.png" 2>/dev/null
for p in exact interlaced rgb; do
    { printf '\000\000\000\000'; cat "$work/$p.png"; } > "$png/$p-single"
    { printf '\001\000\000\000'; cat "$work/$p.png"; } > "$png/$p-multi"
done
# A 40 x 24 screen corner in the pepto palette (blue and white): padded to
# 2 x 1 blocks, its palette found from its colours.
{
    echo "P3 40 24 255"
    i=0
    while [ $i -lt 960 ]; do
        if [ $(( (i % 40 + i / 40) % 3 )) -eq 0 ]; then echo "255 255 255"; else echo "53 40 121"; fi
        i=$((i + 1))
    done
} > "$work/pepto.ppm"
pnmtopng "$work/pepto.ppm" > "$work/pepto.png" 2>/dev/null
{ printf '\000\000\000\000'; cat "$work/pepto.png"; } > "$png/pepto-single"
if [ -f "$top/docs/levelport-demo.png" ]; then
    { printf '\001\000\000\000'; cat "$top/docs/levelport-demo.png"; } > "$png/demo-multi"
fi

# Hostile pictures, made byte by byte: a 201-byte picture whose tEXt, zTXt,
# iTXt or sPLT chunk claims 2 GiB, and a 64 x 64 black picture whose image
# data runs on for 512 MiB of zeros past its rows (copies of one deflated
# MiB, 530 KB in all).
perl -MCompress::Zlib -e '
    sub chunk { my ($t, $d) = @_; pack("N", length $d) . $t . $d . pack("N", crc32($t . $d)) }
    sub head { "\x89PNG\r\n\x1a\n" . chunk("IHDR", pack("NNC5", $_[0], $_[0], 8, 3, 0, 0, 0)) . chunk("PLTE", "\0\0\0") }
    sub zeros { my ($d) = deflateInit(-Level => 9, -WindowBits => -15); $d->deflate("\0" x $_[0]) . $d->flush(Z_SYNC_FLUSH) }
    my $dir = shift;
    for my $name (qw(tEXt zTXt iTXt sPLT)) {
        my $png = head(32) . pack("N", 0x7fffffff) . $name . "Comment\0";
        $png .= "x" x (201 - length $png);
        open(my $f, ">", "$dir/bomb-$name") or die; print $f "\0\0\0\0" . $png; close $f;
    }
    my $rows = 64 * 65;
    my $all = $rows + 512 * 1048576;
    my $z = "\x78\xda" . zeros($rows) . (zeros(1048576) x 512) . "\x03\x00" . pack("N", ($all % 65521) << 16 | 1);
    open(my $f, ">", "$dir/surplus-multi") or die; print $f "\1\0\0\0" . head(64) . chunk("IDAT", $z) . chunk("IEND", ""); close $f;
' "$png"

# Tiled maps: 3 x 2 tiles, the tile data in each encoding.
tmxmap()
{
    cat <<MAP
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="3" height="2" tilewidth="32" tileheight="32" infinite="0">
 <tileset firstgid="1" name="blocks" tilewidth="32" tileheight="32" tilecount="256" columns="16">
  <image source="blocks.png" width="512" height="512"/>
 </tileset>
 <layer id="1" name="map" width="3" height="2">
  $1
 </layer>
 <objectgroup id="2" name="actors">
  <object id="1" name="guard" type="actor" x="72" y="40"><properties><property name="slot" type="int" value="3"/><property name="type" type="int" value="2"/><property name="flags" type="int" value="152"/></properties><point/></object>
  <object id="2" name="new" type="actor" x="10.5" y="3"><properties><property name="type" type="int" value="1"/></properties><point/></object>
 </objectgroup>
 <objectgroup id="3" name="doors">
  <object id="3" x="32" y="32" width="32" height="32"><properties><property name="dest" type="int" value="0"/><property name="slot" type="int" value="0"/></properties></object>
 </objectgroup>
 <objectgroup id="4" name="zones">
  <object id="4" x="0" y="0" width="96" height="64"><properties><property name="bg" type="int" value="6"/><property name="slot" type="int" value="0"/></properties></object>
  <object id="5" x="64" y="0" width="0" height="0"><properties><property name="slot" type="int" value="1"/><property name="x2" type="int" value="1"/><property name="y2" type="int" value="0"/></properties></object>
 </objectgroup>
</map>
MAP
}
tiles=$(perl -e 'print pack("V*", 1, 2, 3, 4, 256, 1)' | perl -MMIME::Base64 -e 'local $/; print encode_base64(<STDIN>, "")')
ztiles=$(perl -MCompress::Zlib -MMIME::Base64 -e 'print encode_base64(compress(pack("V*", 1, 2, 3, 4, 256, 1)), "")')
tmxmap '<data encoding="csv">1,2,3,
4,256,1</data>' > "$tmx/csv.tmx"
tmxmap "<data encoding=\"base64\">$tiles</data>" > "$tmx/base64.tmx"
tmxmap "<data encoding=\"base64\" compression=\"zlib\">$ztiles</data>" > "$tmx/zlib.tmx"
tmxmap '<data><tile gid="1"/><tile gid="2"/><tile/><tile gid="4"/><tile gid="5"/><tile gid="6"/></data>' > "$tmx/xml.tmx"
gtiles=$(perl -MIO::Compress::Gzip=gzip -MMIME::Base64 -e 'my $raw = pack("V*", 1, 2, 3, 4, 256, 1); gzip(\$raw => \my $out); print encode_base64($out, "")')
perl -e 'print pack("V*", 1, 2, 3, 4, 256, 1)' > "$work/tiles.raw"
# zstd names the size in the frame for a file, not for a pipe.
stiles=$(zstd -q -c "$work/tiles.raw" | perl -MMIME::Base64 -e 'local $/; print encode_base64(<STDIN>, "")')
ptiles=$(cat "$work/tiles.raw" | zstd -q -c | perl -MMIME::Base64 -e 'local $/; print encode_base64(<STDIN>, "")')
tmxmap "<data encoding=\"base64\" compression=\"gzip\">$gtiles</data>" > "$tmx/gzip.tmx"
tmxmap "<data encoding=\"base64\" compression=\"zstd\">$stiles</data>" > "$tmx/zstd.tmx"
tmxmap '<data encoding="csv">1,2,3,4,256,1</data>' |
    sed -e 's|^ <layer|<group name="a"><group name="b"><layer|; s|^ </layer>| </layer></group>|; s|^</map>|</group></map>|' > "$tmx/groups.tmx"

# The same maps in JSON: the tile layer's fields given.
tmjmap()
{
    cat <<MAP
{"type": "map", "orientation": "orthogonal", "renderorder": "right-down", "infinite": false,
 "width": 3, "height": 2, "tilewidth": 32, "tileheight": 32,
 "tilesets": [{"firstgid": 1, "name": "blocks", "tilewidth": 32, "tileheight": 32, "tilecount": 256, "columns": 16,
               "image": "blocks.png", "imagewidth": 512, "imageheight": 512}],
 "layers": [
  $2{"type": "tilelayer", "id": 1, "name": "map", "width": 3, "height": 2, $1},
  {"type": "objectgroup", "id": 2, "name": "actors", "objects": [
   {"id": 1, "name": "guard", "type": "actor", "x": 72, "y": 40, "point": true,
    "properties": [{"name": "slot", "type": "int", "value": 3}, {"name": "type", "type": "int", "value": 2},
                   {"name": "flags", "type": "int", "value": 152}]},
   {"id": 2, "name": "new", "x": 10.5, "y": 3, "point": true, "properties": {"type": 1}}]}$3,
  {"type": "objectgroup", "id": 3, "name": "doors", "objects": [
   {"id": 3, "x": 32, "y": 32, "width": 32, "height": 32,
    "properties": [{"name": "dest", "type": "int", "value": 0}, {"name": "slot", "type": "int", "value": 0}]}]},
  {"type": "objectgroup", "id": 4, "name": "zones", "objects": [
   {"id": 4, "x": 0, "y": 0, "width": 96, "height": 64,
    "properties": [{"name": "bg", "type": "int", "value": 6}, {"name": "slot", "type": "int", "value": 0}]},
   {"id": 5, "x": 64, "y": 0, "width": 0, "height": 0,
    "properties": [{"name": "slot", "type": "int", "value": 1}, {"name": "x2", "type": "int", "value": 1},
                   {"name": "y2", "type": "int", "value": 0}]}]}
 ]
}
MAP
}
tmjmap '"data": [1, 2, 3, 4, 256, 1]' > "$tmx/csv.tmj"
tmjmap "\"encoding\": \"base64\", \"compression\": \"\", \"data\": \"$tiles\"" > "$tmx/base64.tmj"
tmjmap "\"encoding\": \"base64\", \"compression\": \"zlib\", \"data\": \"$ztiles\"" > "$tmx/zlib.tmj"
tmjmap "\"encoding\": \"base64\", \"compression\": \"gzip\", \"data\": \"$gtiles\"" > "$tmx/gzip.tmj"
tmjmap "\"encoding\": \"base64\", \"compression\": \"zstd\", \"data\": \"$stiles\"" > "$tmx/zstd.tmj"
tmjmap "\"encoding\": \"base64\", \"compression\": \"zstd\", \"data\": \"$ptiles\"" > "$tmx/zstd-stream.tmj"
# The tile layer and the actors two groups deep.
tmjmap '"data": [1, 2, 3, 4, 256, 1]' '{"type": "group", "name": "a", "layers": [{"type": "group", "name": "b", "layers": [' ']}]}' \
    > "$tmx/groups.tmj"
