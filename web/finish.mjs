// The last step of the page's build, once every file is in place:
//   - writes sw.js, the service worker, with the list of the page's files
//     and a version made from their contents;
//   - writes a gzip (NAME.gz) and a brotli (NAME.br) copy of every file
//     where that copy is smaller, for servers that send them (serve.mjs).
//
// usage: node finish.mjs <page folder> <sw.js template> <file>...
// The files are named relative to the page folder; the worker also keeps
// the page's own address ("./").
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [dir, template, ...files] = process.argv.slice(2);
if (!template || !files.length) {
    console.error('usage: node finish.mjs <page folder> <sw.js template> <file>...');
    process.exit(2);
}

const hash = crypto.createHash('sha256');
for (const f of files) {
    hash.update(f + '\0');
    hash.update(fs.readFileSync(path.join(dir, f)));
}
const version = hash.digest('hex').slice(0, 16);
const worker = fs.readFileSync(template, 'utf8')
    .replace('@VERSION@', version)
    .replace('@FILES@', JSON.stringify(['./', ...files]));
fs.writeFileSync(path.join(dir, 'sw.js'), worker);

// Pictures are compressed already.
const COMPRESSED = ['.png', '.gz', '.br', '.zip'];
for (const f of [...files, 'sw.js']) {
    const file = path.join(dir, f);
    const bytes = fs.readFileSync(file);
    const copies = COMPRESSED.includes(path.extname(f)) ? [] : [
        ['.gz', () => zlib.gzipSync(bytes, {level: 9})],
        ['.br', () => zlib.brotliCompressSync(bytes, {params: {
            [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
            [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}})],
    ];
    for (const suffix of ['.gz', '.br']) {
        const make = copies.find(c => c[0] === suffix);
        const packed = make && make[1]();
        if (packed && packed.length < bytes.length) fs.writeFileSync(file + suffix, packed);
        else fs.rmSync(file + suffix, {force: true});
    }
}
console.log('page version ' + version + ': ' + files.length + ' files and sw.js');
