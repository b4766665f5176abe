// A static web server for the levelsmith page (scripts/web.sh runs it; the
// browser tests use it too). It serves the files of one folder and nothing
// else, and sends a file's precompressed copy (NAME.br or NAME.gz, written
// by the build) where the browser accepts that encoding and the copy is
// current. Every answer asks the browser to check back before using its
// cached copy (ETag), so a new build is seen at the next load.
//
// usage: node serve.mjs <folder> [port, default 8064] [address, default 127.0.0.1]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {pathToFileURL} from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8',
    '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.json': 'application/json',
    '.zip': 'application/zip',
};
// Encodings by preference, with the suffix of their copies.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The encodings an Accept-Encoding header allows (q above 0).
export function acceptedencodings(header) {
    const accepted = new Map();
    for (const part of String(header || '').split(',')) {
        const [name, ...params] = part.trim().toLowerCase().split(';');
        if (!name) continue;
        let q = 1;
        for (const p of params) {
            const m = /^\s*q\s*=\s*([0-9.]+)\s*$/.exec(p);
            if (m) q = Number(m[1]);
        }
        accepted.set(name, Number.isFinite(q) ? q : 0);
    }
    const allowed = name => accepted.has(name) ? accepted.get(name) > 0 : (accepted.get('*') || 0) > 0;
    return ENCODINGS.filter(([name]) => allowed(name));
}

function statfile(file) {
    try {
        const st = fs.statSync(file);
        return st.isFile() ? st : null;
    } catch {
        return null;
    }
}

// The file a request path names inside root, or null: no way out of root
// (.., encoded slashes, NUL), no hidden files, folders give their index.html.
function resolve(root, urlpath) {
    let name;
    try {
        name = decodeURIComponent(urlpath);
    } catch {
        return null;
    }
    if (name.includes('\0') || name.includes('\\')) return null;
    const parts = name.split('/').filter(p => p !== '');
    if (parts.some(p => p.startsWith('.'))) return null;
    let file = path.join(root, ...parts);
    if (name.endsWith('/') || parts.length === 0) file = path.join(file, 'index.html');
    return file === root || file.startsWith(root + path.sep) ? file : null;
}

// The request handler for the files of root.
export function handler(rootdir) {
    const root = path.resolve(rootdir);
    return (req, res) => {
        if (req.method !== 'GET' && req.method !== 'HEAD') {
            res.writeHead(405, {'Allow': 'GET, HEAD'}).end();
            return;
        }
        const url = new URL(req.url, 'http://localhost');
        const file = resolve(root, url.pathname);
        const st = file && statfile(file);
        if (!st) {
            res.writeHead(404, {'Content-Type': 'text/plain; charset=utf-8'}).end('Not found\n');
            return;
        }
        // The smallest current copy among those the browser accepts.
        let send = file, size = st.size, encoding = null;
        for (const [name, suffix] of acceptedencodings(req.headers['accept-encoding'])) {
            const cst = statfile(file + suffix);
            if (cst && cst.mtimeMs >= st.mtimeMs && cst.size < size) {
                send = file + suffix;
                size = cst.size;
                encoding = name;
            }
        }
        const etag = '"' + st.size.toString(36) + '-' + Math.floor(st.mtimeMs).toString(36) + (encoding ? '-' + encoding : '') + '"';
        const headers = {
            'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-cache',
            'ETag': etag,
            'Vary': 'Accept-Encoding',
            'X-Content-Type-Options': 'nosniff',
        };
        if (req.headers['if-none-match'] === etag) {
            res.writeHead(304, headers).end();
            return;
        }
        headers['Content-Length'] = size;
        if (encoding) headers['Content-Encoding'] = encoding;
        res.writeHead(200, headers);
        if (req.method === 'HEAD') {
            res.end();
            return;
        }
        const stream = fs.createReadStream(send);
        stream.on('error', () => res.destroy());
        stream.pipe(res);
    };
}

// Serves root on address:port; resolves to the listening server. port 0
// takes a free one.
export function serve(root, port = 0, address = '127.0.0.1') {
    const server = http.createServer(handler(root));
    return new Promise((resolved, rejected) => {
        server.once('error', rejected);
        server.listen(port, address, () => {
            server.off('error', rejected);
            resolved(server);
        });
    });
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
    const [dir, portarg = '8064', address = '127.0.0.1'] = process.argv.slice(2);
    const port = Number(portarg);
    if (!dir || !statfile(path.join(dir, 'index.html')) || !Number.isInteger(port) || port < 0 || port > 65535) {
        console.error('usage: node serve.mjs <folder with index.html> [port] [address]');
        process.exit(2);
    }
    serve(dir, port, address).then(server => {
        console.log('levelsmith: http://' + address + ':' + server.address().port + '/ (Ctrl+C stops the server)');
    }, e => {
        const why = e.code === 'EADDRINUSE' ? 'port ' + port + ' is in use (PORT=... picks another)'
            : e.code === 'EACCES' ? 'port ' + port + ' is not allowed to this user'
            : e.message;
        console.error('levelsmith: cannot serve on ' + address + ':' + port + ': ' + why);
        process.exit(1);
    });
}
