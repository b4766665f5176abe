// The levelsmith page as a page in headless Chromium:
//   1. its files are sent compressed where the browser accepts it, it has a
//      web app manifest with its icons, after the first visit it starts
//      again without a network (service worker), and a new build on the
//      server replaces all the kept files; its server on a busy port says
//      so in one line and exits 1;
//   2. while the editor idles in the map mode the main thread is measured
//      (reported, not checked: the figure depends on the machine); Escape
//      wakes the sleeping editor and ends it;
//   3. key presses and releases that arrive together between two frames
//      (taps) reach the editor like keys held for a frame each;
//   4. after a button or a list of the page is used, the keyboard is the
//      editor's again: Space and Return do not press the button once more;
//   5. in a window 480 pixels wide the screen fits whole and the pointer
//      and clicks land on the same pixel as at full size;
//   6. key p downloads the level picture, pixel for pixel and colour for
//      colour the picture levelport writes of the same level.
//
// usage: node page_test.mjs <page dir> <levelport program>
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
import {crc32} from '../crc32.mjs';
import {address, clearfield, click, key, moveto, pixelat, runtests, serve, settle, typed, watchinput} from './harness.mjs';

const [pagedir, levelport] = process.argv.slice(2);
if (!levelport) {
    console.error('usage: node page_test.mjs <page dir> <levelport program>');
    process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'levelsmith-page-'));
const SERVER = fileURLToPath(new URL('../serve.mjs', import.meta.url));

// ---------------------------------------------------------------------------
// PNG pictures
// ---------------------------------------------------------------------------

// An 8-bit indexed PNG: {width, height, palette (RGB bytes), pixels (one
// index a pixel)}. Every chunk's CRC is checked and every row filter undone.
function decodepng(bytes, what) {
    const fail = text => assert.fail(what + ': ' + text);
    if (!bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))) fail('no PNG signature');
    let at = 8, header = null, palette = null, ended = false;
    const idat = [];
    while (at + 12 <= bytes.length && !ended) {
        const length = bytes.readUInt32BE(at), type = bytes.toString('latin1', at + 4, at + 8);
        if (at + 12 + length > bytes.length) fail(type + ' chunk cut off');
        const data = bytes.subarray(at + 8, at + 8 + length);
        if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length))
            fail(type + ' chunk CRC');
        if (type === 'IHDR') header = data;
        else if (type === 'PLTE') palette = Buffer.from(data);
        else if (type === 'IDAT') idat.push(data);
        else if (type === 'IEND') ended = true;
        at += 12 + length;
    }
    if (!header || !palette || !idat.length || !ended) fail('IHDR, PLTE, IDAT or IEND missing');
    const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
    if (header[8] !== 8 || header[9] !== 3 || header[12] !== 0) fail('not an 8-bit indexed picture without interlace');
    const raw = zlib.inflateSync(Buffer.concat(idat));
    if (raw.length !== (width + 1) * height) fail('image data of ' + raw.length + ' bytes');
    const pixels = Buffer.alloc(width * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (width + 1)], row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
        for (let x = 0; x < width; x++) {
            const a = x ? pixels[y * width + x - 1] : 0, b = y ? pixels[(y - 1) * width + x] : 0;
            const c = x && y ? pixels[(y - 1) * width + x - 1] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            if (predict === undefined) fail('row filter ' + filter);
            pixels[y * width + x] = (row[x] + predict) & 255;
        }
    }
    return {width, height, palette, pixels};
}

// Both pictures show the same colour at every pixel.
function expectsamepicture(got, want) {
    assert.equal(got.width, want.width, 'picture width');
    assert.equal(got.height, want.height, 'picture height');
    const colour = (p, i) => {
        const c = p.pixels[i];
        assert.ok(c * 3 + 2 < p.palette.length, 'colour ' + c + ' outside the palette');
        return p.palette.readUIntBE(c * 3, 3);
    };
    for (let i = 0; i < want.pixels.length; i++)
        if (colour(got, i) !== colour(want, i))
            assert.fail('pixel ' + (i % want.width) + ',' + Math.floor(i / want.width) + ' differs');
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------
// Runs in the page before its own script: notes the editor's start and
// counts the downloads the page starts.
function watchpage() {
    window.Module = {ruxframe(waits) { if (waits >= 2) window.started = true; }};
    window.downloads = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
        if (this.download) window.downloads.push(this.download);
        return click.call(this);
    };
}

async function openpage(b, url, problems, width = 800) {
    const page = await b.newPage();
    await page.setViewport({width, height: 700});
    page.on('console', m => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', e => problems.push('page error: ' + e.message));
    await page.evaluateOnNewDocument(watchinput);
    await page.evaluateOnNewDocument(watchpage);
    await page.goto(url);
    await started(page);
    return page;
}

const started = page => page.waitForFunction(() => window.started, {polling: 50, timeout: 30000});

// The editor's whole-level load of the demo level.
async function loaddemo(page) {
    await page.focus('#screen');
    await key(page, 'F9');
    await clearfield(page);
    await typed(page, 'demo');
    await key(page, 'Return');
}

// A file the editor saved, once the page has stored it.
async function savedfile(page, name) {
    await page.waitForFunction(n => !Module.ruxsyncing && Module.FS.analyzePath('/levels/' + n).exists,
        {timeout: 30000}, name);
    return Buffer.from(await page.evaluate(n => Array.from(Module.FS.readFile('/levels/' + n)), name));
}

// F10 under a new name: the level's char file as saved.
async function savelevel(page, name) {
    await key(page, 'F10');
    await clearfield(page);
    await typed(page, name);
    await key(page, 'Return');
    return savedfile(page, name + '.chr');
}

// F2: the map file as saved.
async function savemap(page, name) {
    await key(page, 'F2');
    await clearfield(page);
    await typed(page, name);
    await key(page, 'Return');
    return savedfile(page, name);
}

// The canvas as it shows the editor's screen now, as RGBA bytes.
const screenshot = page => page.evaluate(() => {
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
});

// ---------------------------------------------------------------------------
// The tests
// ---------------------------------------------------------------------------
async function compressedandoffline(b, url, problems) {
    const page = await b.newPage();
    const encodings = {};
    page.on('response', r => { encodings[new URL(r.url()).pathname] = r.headers()['content-encoding'] || ''; });
    page.on('pageerror', e => problems.push('page error: ' + e.message));
    await page.evaluateOnNewDocument(watchpage);
    await page.goto(url);
    await started(page);
    for (const f of ['/', '/levelsmith.js', '/levelsmith.wasm', '/page.js'])
        assert.equal(encodings[f], 'br', f + ' sent with the encoding');
    console.log('ok: the page\'s files are sent brotli-compressed');

    const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        const m = await (await fetch(link.href)).json();
        const icons = [];
        for (const icon of m.icons) {
            const bytes = new Uint8Array(await (await fetch(new URL(icon.src, link.href))).arrayBuffer());
            icons.push({sizes: icon.sizes, type: icon.type, bytes: Array.from(bytes)});
        }
        return {name: m.name, start: m.start_url, display: m.display, icons};
    });
    assert.ok(manifest.name && manifest.start && manifest.display === 'standalone', 'manifest fields');
    assert.ok(manifest.icons.some(i => i.sizes === '512x512') && manifest.icons.some(i => i.sizes === '192x192'),
        'icons of 192 and 512 pixels');
    for (const icon of manifest.icons) {
        const png = decodepng(Buffer.from(icon.bytes), 'icon ' + icon.sizes);
        assert.equal(png.width + 'x' + png.height, icon.sizes, 'icon size as the manifest says');
    }
    console.log('ok: the manifest names the page and its icons of 192 and 512 pixels');

    // Once the service worker has the files, the page starts offline.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 30000});
    await page.setOfflineMode(true);
    await page.evaluate(() => { window.started = false; });
    await page.reload();
    await started(page);
    const offline = await page.evaluate(() => ({
        online: navigator.onLine,
        files: Module.FS.readdir('/levels').filter(n => n.startsWith('demo.')).length,
        status: document.getElementById('status').textContent,
    }));
    assert.equal(offline.online, false, 'the browser is offline');
    assert.equal(offline.files, 8, 'the demo level is there offline');
    assert.doesNotMatch(offline.status, /could not|stopped/, 'status line offline');
    await page.setOfflineMode(false);
    await page.close();
    console.log('ok: after the first visit the page starts offline');
}

// A new build on the server replaces every kept file at once: its worker
// keeps them under a new version and drops the old one, and the page says
// that the next load uses it. The server never sends a compressed copy
// older than its file.
async function update(b) {
    const site = path.join(work, 'site');
    fs.cpSync(pagedir, site, {recursive: true});
    const server = await serve(site);
    const page = await b.newPage();
    try {
        await page.evaluateOnNewDocument(watchpage);
        await page.goto(address(server));
        await started(page);
        await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 30000});
        const before = await page.evaluate(() => caches.keys());
        assert.equal(before.length, 1, 'one cache of the page: ' + before);

        const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
        const version = /const VERSION = '([0-9a-f]+)'/.exec(worker)[1];
        fs.writeFileSync(path.join(site, 'sw.js'), worker.replace(version, 'f'.repeat(version.length)));
        fs.appendFileSync(path.join(site, 'page.css'), '/* the new build */\n');
        await page.reload();
        await started(page);
        await page.waitForFunction(n => caches.keys().then(k => k.length === 1 && k[0] === n),
            {timeout: 30000}, 'levelsmith-' + 'f'.repeat(version.length));
        await page.waitForFunction(() => /newer version/.test(document.getElementById('status').textContent),
            {timeout: 30000});
        await page.reload();
        await started(page);
        const css = await page.evaluate(() => fetch('page.css').then(r => r.text()));
        assert.match(css, /the new build/, 'the next load uses the new build\'s files');
        console.log('ok: a new build replaces the kept files, and the page says so');
    } finally {
        await page.close();
        server.close();
    }
}

// The page's server on a port in use: one plain line, exit status 1.
function busyport(server) {
    const port = String(server.address().port);
    let result;
    try {
        result = {status: 0, stderr: '', stdout: execFileSync(process.execPath, [SERVER, pagedir, port],
                                                              {encoding: 'utf8', stdio: 'pipe', timeout: 10000})};
    } catch (e) {
        result = e;
    }
    assert.equal(result.status, 1, 'exit status of the server on a busy port');
    assert.equal(result.stdout, '', 'nothing on standard output');
    assert.match(result.stderr, new RegExp('^levelsmith: cannot serve on 127\\.0\\.0\\.1:' + port + ': port ' + port +
                                           ' is in use[^\\n]*\\n$'), 'one line on a busy port');
    console.log('ok: the server on a busy port says so in one line and exits 1');
}

async function idle(page) {
    await loaddemo(page);
    await key(page, 'Tab');     // mode 1 -> the map mode
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const sample = async () => {
        const m = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(e => [e.name, e.value]));
        return {busy: m.TaskDuration, waits: await page.evaluate(() => Module.ruxframes), t: Date.now()};
    };
    await new Promise(r => setTimeout(r, 500));
    const a = await sample();
    await new Promise(r => setTimeout(r, 3000));
    const z = await sample();
    const wall = (z.t - a.t) / 1000;
    console.log('measured: the idle map mode keeps the main thread busy ' + ((z.busy - a.busy) / wall * 100).toFixed(2) +
                '% over ' + wall.toFixed(1) + ' s; ' + ((z.waits - a.waits) / wall).toFixed(1) + ' frames a second');
    await cdp.detach();
    // Escape that wakes the sleeping editor ends it, and the page knows.
    await page.waitForFunction(() => typeof Module.ruxwake === 'function', {timeout: 30000});
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => !document.getElementById('restart').hidden, {timeout: 30000});
    await page.keyboard.up('Escape');
    console.log('ok: Escape wakes the idle editor and ends it');
}

// Key events as the browser sends them, all within one task of the page:
// the editor cannot run between them.
// Key events sent to the screen within one task of the page, so that they
// all arrive between two frames: [type, key] pairs in order.
function sendkeys(page, events) {
    return page.evaluate(events => {
        const canvas = document.getElementById('screen');
        for (const [type, k] of events) {
            const e = new KeyboardEvent(type, {key: k.key, code: k.key, bubbles: true, cancelable: true});
            Object.defineProperty(e, 'keyCode', {value: k.keyCode});
            Object.defineProperty(e, 'which', {value: k.keyCode});
            canvas.dispatchEvent(e);
        }
    }, events);
}

function tapkeys(page, keys) {
    return sendkeys(page, keys.flatMap(k => [['keydown', k], ['keyup', k]]));
}

async function taps(page) {
    const demo = fs.readFileSync(path.join(pagedir, 'sample', 'demo.chr'));
    const steps = ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown'];
    const codes = {ArrowRight: 39, ArrowDown: 40};
    // In mode 1 the cursor keys roll the current char (char 1, picked on
    // the sheet): held for a frame each, then all tapped at once.
    await loaddemo(page);
    await click(page, 42, 130, 1);
    for (const k of steps) await key(page, k);
    const held = await savelevel(page, 'held');
    assert.notDeepEqual(held, demo, 'the cursor keys changed no char');
    await loaddemo(page);
    await tapkeys(page, steps.map(k => ({key: k, keyCode: codes[k]})));
    await settle(page);
    const tapped = await savelevel(page, 'tapped');
    // Bytes that differ: offset, then the demo's, the held keys' and the taps' value.
    const diff = [];
    for (let i = 0; i < held.length; i++) if (held[i] !== tapped[i]) diff.push(i + ':' + demo[i] + '/' + held[i] + '/' + tapped[i]);
    assert.ok(tapped.equals(held), 'five taps within one frame roll the char as five held keys: ' + diff.slice(0, 16).join(' '));
    // Two keys down at once, the second (read first: the lower code) let go
    // before the first, all between two frames: both arrive.
    const right = {key: 'ArrowRight', keyCode: 39}, down = {key: 'ArrowDown', keyCode: 40};
    await loaddemo(page);
    await sendkeys(page, [['keydown', right], ['keydown', down], ['keyup', down], ['keyup', right]]);
    await settle(page);
    const both = await savelevel(page, 'both');
    await loaddemo(page);
    await key(page, 'ArrowRight');
    await key(page, 'ArrowDown');
    assert.ok(both.equals(await savelevel(page, 'each')), 'two keys tapped over each other within one frame roll the char as the two keys one after the other');
    console.log('ok: key taps between two frames all reach the editor, also two at once');
}

async function focusafter(page) {
    const focused = () => page.evaluate(() => document.activeElement && document.activeElement.id);
    await page.focus('#zoom');
    await page.select('#zoom', '1');
    assert.equal(await focused(), 'screen', 'the keyboard after the size list');
    await page.focus('#zoom');
    await page.select('#zoom', '2');
    await page.waitForFunction(() => [...document.querySelectorAll('#levels option')].some(o => o.value === 'demo'));
    await page.focus('#levels');
    await page.select('#levels', 'demo');
    assert.equal(await focused(), 'screen', 'the keyboard after the level list');
    await page.click('#download');
    assert.equal(await focused(), 'screen', 'the keyboard after the download button');
    await key(page, ' ');
    await key(page, 'Return');
    assert.deepEqual(await page.evaluate(() => window.downloads), ['demo.zip'], 'downloads after Space and Return');
    console.log('ok: after the lists and buttons of the page the keyboard is the editor\'s');
}

async function narrow(page, problems) {
    await loaddemo(page);
    await key(page, 'Tab');     // the map mode: nothing blinks
    // The screen with the pointer at a few pixels, at full size.
    const spots = [[31, 16], [32, 16], [0, 0], [319, 199], [160, 101]];
    const full = [];
    for (const [x, y] of spots) {
        await moveto(page, x, y);
        full.push(await screenshot(page));
    }
    assert.notDeepEqual(full[0], full[1], 'the pointer one pixel further shows');

    await page.setViewport({width: 480, height: 700});
    await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width < 480);
    const fit = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return {left: r.left, right: r.right, width: r.width, height: r.height,
                page: document.documentElement.scrollWidth, window: window.innerWidth};
    });
    assert.ok(fit.left >= 0 && fit.right <= fit.window, 'the screen lies within the window: ' + JSON.stringify(fit));
    assert.ok(fit.page <= fit.window, 'nothing wider than the window: ' + JSON.stringify(fit));
    assert.ok(Math.abs(fit.width / fit.height - 1.6) < 0.01, 'the screen keeps its shape: ' + JSON.stringify(fit));
    assert.ok(fit.width >= 400, 'the screen uses the window\'s width: ' + JSON.stringify(fit));
    for (let i = 0; i < spots.length; i++) {
        await moveto(page, 100, 150);
        await moveto(page, ...spots[i]);
        const shot = await screenshot(page);
        let differ = 0, first = null;
        for (let p = 0; p < shot.length; p += 4)
            if (shot[p] !== full[i][p] || shot[p + 1] !== full[i][p + 1] || shot[p + 2] !== full[i][p + 2]) {
                differ++;
                first = first || [(p / 4) % 640, Math.floor(p / 4 / 640)];
            }
        assert.equal(differ, 0, 'the pointer at ' + spots[i] + ' in the narrow window: ' + differ +
                     ' canvas pixels differ from full size, the first at ' + first);
    }
    // Clicks on either side of the edge of two map cells paint those cells.
    await key(page, 'x');
    await key(page, 'x');
    await click(page, 31, 16, 1);
    const left = await savemap(page, 'edge1.map');
    await click(page, 32, 48, 1);
    const right = await savemap(page, 'edge2.map');
    const demo = fs.readFileSync(path.join(pagedir, 'sample', 'demo.map'));
    const width = demo[0];
    const cell = (map, c, r) => map[5 + r * width + c];
    assert.notEqual(cell(left, 0, 0), cell(demo, 0, 0), 'the click at 31,16 painted cell 0,0');
    assert.equal(cell(left, 1, 0), cell(demo, 1, 0), 'the click at 31,16 left cell 1,0');
    assert.equal(cell(right, 1, 1), cell(left, 0, 0), 'the click at 32,48 painted cell 1,1');
    assert.equal(cell(right, 0, 1), cell(demo, 0, 1), 'the click at 32,48 left cell 0,1');
    const at = await pixelat(page, 319, 199);
    assert.ok(at.x < 480, 'the last pixel within the window');
    assert.deepEqual(problems, [], 'the page reported problems');
    console.log('ok: in a window 480 pixels wide the screen fits and the pointer lands on the right pixel');
}

async function picture(page) {
    const down = path.join(work, 'down');
    fs.mkdirSync(down);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: down});
    await loaddemo(page);
    await key(page, 'Tab');     // the map mode
    await key(page, 'p');
    const file = path.join(down, 'demo.png');
    await page.waitForFunction(() => /Downloading demo\.png/.test(document.getElementById('status').textContent),
        {timeout: 30000});
    for (let i = 0; i < 300 && !fs.existsSync(file); i++) await new Promise(r => setTimeout(r, 50));
    assert.ok(fs.existsSync(file), 'the download demo.png did not arrive');
    const native = path.join(work, 'levelport.png');
    execFileSync(levelport, ['png', path.join(pagedir, 'sample', 'demo'), native]);
    const got = decodepng(fs.readFileSync(file), 'the page\'s demo.png');
    const want = decodepng(fs.readFileSync(native), 'levelport\'s picture');
    assert.deepEqual(got.palette, want.palette, 'the palette');
    expectsamepicture(got, want);
    console.log('ok: key p downloads the picture levelport makes (' + got.width + ' x ' + got.height + ')');
}

await runtests(pagedir, async (b, server, problems) => {
    const url = address(server);
    busyport(server);
    await compressedandoffline(b, url, problems);
    await update(b);
    for (const test of [idle, taps, focusafter, narrow, picture]) {
        const page = await openpage(b, url, problems);
        await test(page, problems);
        await page.close();
    }
    assert.deepEqual(problems, [], 'the page reported problems');
    console.log('ok: no console errors');
}, () => fs.rmSync(work, {recursive: true, force: true}));
