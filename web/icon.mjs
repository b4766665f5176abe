// Draws the page's icon as a PNG: the 16 x 16 pixel art of icon.txt in the
// editor's palette, every pixel a square of size / 16 pixels.
//
// usage: node icon.mjs <icon.txt> <editor_pal.txt> <out.png> <size, a multiple of 16>
import fs from 'node:fs';
import zlib from 'node:zlib';
import {crc32} from './crc32.mjs';

const [artfile, palettefile, outfile, sizearg] = process.argv.slice(2);
const size = Number(sizearg);
const fail = text => {
    console.error('icon.mjs: ' + text);
    process.exit(1);
};
if (!outfile || !Number.isInteger(size) || size < 16 || size % 16 !== 0)
    fail('usage: node icon.mjs <icon.txt> <editor_pal.txt> <out.png> <size, a multiple of 16>');

// The editor's palette: index and red, green, blue of 0-63 each, shown as
// 8-bit values the way the editor's screen shows them.
const palette = new Map();
for (const line of fs.readFileSync(palettefile, 'latin1').split('\n')) {
    const m = /^\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)/.exec(line);
    if (m) palette.set(+m[1], [+m[2], +m[3], +m[4]].map(v => v * 4 + (v & 3)));
}
const BACKGROUND = 17;

const rows = fs.readFileSync(artfile, 'latin1').split('\n').map(l => l.trimEnd()).filter(l => l && !l.startsWith('#'));
if (rows.length !== 16 || rows.some(r => r.length !== 16)) fail(artfile + ': 16 rows of 16 pixels expected');
const art = rows.map(r => [...r].map(c => {
    if (c === '.') return BACKGROUND;
    const v = parseInt(c, 16);
    if (Number.isNaN(v)) fail(artfile + ': unknown pixel ' + c);
    return v;
}));
const used = [...new Set(art.flat())].sort((a, b) => a - b);
for (const c of used) if (!palette.has(c)) fail(palettefile + ': no colour ' + c);

// ---------------------------------------------------------------------------
// PNG: 8-bit indexed, the colours the art uses
// ---------------------------------------------------------------------------
function chunk(type, data) {
    const c = Buffer.alloc(12 + data.length);
    c.writeUInt32BE(data.length, 0);
    c.write(type, 4, 'latin1');
    data.copy(c, 8);
    c.writeUInt32BE(crc32(c.subarray(4, 8 + data.length)), 8 + data.length);
    return c;
}

const scale = size / 16;
const raw = Buffer.alloc((size + 1) * size);
for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) raw[y * (size + 1) + 1 + x] = used.indexOf(art[Math.floor(y / scale)][Math.floor(x / scale)]);
const header = Buffer.alloc(13);
header.writeUInt32BE(size, 0);
header.writeUInt32BE(size, 4);
header[8] = 8;
header[9] = 3;
const png = Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('PLTE', Buffer.from(used.flatMap(c => palette.get(c)))),
    chunk('IDAT', zlib.deflateSync(raw, {level: 9})),
    chunk('IEND', Buffer.alloc(0)),
]);
fs.writeFileSync(outfile, png);
