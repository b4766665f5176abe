// Shared parts of the web page's browser tests and measuring script: a
// static server for the built page, headless Chromium, the editor's count of
// finished waits as the clock that input steps wait on, and the input steps.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
    '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.txt': 'text/plain',
};

// Serves the files of dir on 127.0.0.1 at a free port; resolves to the server.
export function serve(dir) {
    const root = path.resolve(dir);
    const server = http.createServer((req, res) => {
        const url = new URL(req.url, 'http://localhost');
        let file = path.join(root, decodeURIComponent(url.pathname));
        if (file.endsWith(path.sep)) file = path.join(file, 'index.html');
        if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            res.writeHead(404).end();
            return;
        }
        res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                            'Cache-Control': 'no-store'});
        fs.createReadStream(file).pipe(res);
    });
    return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function address(server) {
    return 'http://127.0.0.1:' + server.address().port + '/';
}

// Headless Chromium of the system with a fresh profile of its own.
export async function browser() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'levelsmith-chromium-'));
    const b = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'],
    });
    const close = b.close.bind(b);
    b.close = async () => {
        await close();
        fs.rmSync(profile, {recursive: true, force: true});
    };
    return b;
}

// Runs in the page before its own script: notes, at every input event, how
// many waits the editor has finished (Module.ruxframes).
export function watchinput() {
    const note = () => { window.lastinput = (window.Module && window.Module.ruxframes) || 0; };
    for (const t of ['keydown', 'keyup', 'mousedown', 'mouseup', 'mousemove', 'wheel']) window.addEventListener(t, note, true);
}

// Waits until the editor has taken in every input event given so far: a
// wait has ended since the last one arrived. The next event then comes in a
// later frame, after the editor has handled this one.
export async function settle(page) {
    await page.waitForFunction(() => (Module.ruxframes || 0) > (window.lastinput ?? -1),
        {polling: 'raf', timeout: 30000});
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------
// X key names of edit.txt as the browser names them.
const KEYNAMES = {Return: 'Enter', BackSpace: 'Backspace'};

// Every press and release reaches the editor in a frame of its own: a key
// pressed and released within one frame would never be seen as a key code.
export async function key(page, name) {
    const k = KEYNAMES[name] || name;
    await page.keyboard.down(k);
    await settle(page);
    await page.keyboard.up(k);
    await settle(page);
}

export async function typed(page, text) {
    for (const c of text) await key(page, c);
}

// Virtual-screen pixel (x, y) in page coordinates; the canvas shows it doubled.
export async function moveto(page, x, y) {
    const box = await (await page.$('#screen')).boundingBox();
    await page.mouse.move(box.x + x * 2 + 1, box.y + y * 2 + 1);
    await settle(page);
}

export async function click(page, x, y, b) {
    await moveto(page, x, y);
    const button = b === 3 ? 'right' : b === 2 ? 'middle' : 'left';
    await page.mouse.down({button});
    await settle(page);
    await page.mouse.up({button});
    await settle(page);
}

// A prompt field offers the last level name: clear it before typing.
export async function clearfield(page) {
    for (let i = 0; i < 12; i++) await key(page, 'BackSpace');
}
