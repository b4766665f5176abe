// The levelsmith web page in headless Chromium:
//   1. the page loads without a console error or a failed request;
//   2. the editor's first frame equals the native editor's golden screen,
//      and it works in the stored folder with the demo level and names.txt;
//   3. the end-to-end edit (keys, typed name, mouse clicks) saves the same
//      eight files as the native editor does for the same steps;
//   4. after a reload the saved level loads again (and saves unchanged);
//   5. uploaded level files load in the editor, and the download of a saved
//      level is a zip archive of its eight files;
//   6. Tab, the cursor keys and Escape reach the editor (the page ends it);
//   7. the map-building steps of tests/e2e/buildlevel.sh (Shift, Ctrl,
//      Space, Delete, the block chooser) save the same map as natively, and
//      the mouse wheel steps the block.
//
// usage: node browser_test.mjs <page dir> <palette file> <golden picture> <e2e dir>
// The e2e dir holds edit.txt (the steps) and expected/ (the native files).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import vm from 'node:vm';
import {address, clearfield, click, key, moveto, pagefiles, runtests, settle, typed, watchinput} from './harness.mjs';

const [pagedir, palettefile, goldenfile, e2edir] = process.argv.slice(2);
if (!e2edir) {
    console.error('usage: node browser_test.mjs <page dir> <palette file> <golden picture> <e2e dir>');
    process.exit(2);
}
// The level file extensions without the dot, from the list the page itself
// loads (the build writes it from the level file table).
const EXTENSIONS = Array.from(vm.runInNewContext(fs.readFileSync(path.join(pagedir, 'levelfiles.js'), 'utf8') +
    ';LEVELFILE_EXTENSIONS'), e => e.slice(1));
assert.ok(EXTENSIONS.length > 0, 'levelfiles.js names the level files');
const expected = ext => fs.readFileSync(path.join(e2edir, 'expected', 'e2e.' + ext));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'levelsmith-web-'));

// ---------------------------------------------------------------------------
// Steps
// ---------------------------------------------------------------------------
// Waits until the editor has saved the file with this size and the page has
// stored it in the browser.
async function waitfile(page, name, size) {
    await page.waitForFunction((n, s) => {
        const p = '/levels/' + n;
        return !Module.ruxsyncing && Module.FS.analyzePath(p).exists && Module.FS.stat(p).size === s;
    }, {timeout: 30000}, name, size).catch(() => assert.fail(name + ' was not saved with ' + size + ' bytes'));
}

// Runs the steps of edit.txt on the page.
async function play(page, steps) {
    for (const line of steps.split('\n')) {
        const [cmd, ...args] = line.replace(/#.*/, '').trim().split(/\s+/);
        if (!cmd) continue;
        if (cmd === 'moveto') await moveto(page, +args[0], +args[1]);
        else if (cmd === 'click') await click(page, +args[0], +args[1], +args[2]);
        else if (cmd === 'key') for (const k of args) await key(page, k);
        else if (cmd === 'type') await typed(page, args[0]);
        else if (cmd === 'waitfile') await waitfile(page, args[0], +args[1]);
        else throw new Error('unknown step in edit.txt: ' + cmd);
    }
}

// The steps of tests/e2e/buildlevel.sh, which the native editor plays.
async function buildlevel(page) {
    const hold = async (k, work) => {
        await page.keyboard.down(k);
        await settle(page);
        await work();
        await page.keyboard.up(k);
        await settle(page);
    };
    const selectcells = (x1, y1, x2, y2) => hold('Shift', async () => {
        await moveto(page, x1, y1);
        await page.mouse.down();
        await settle(page);
        await moveto(page, x2, y2);
        await page.mouse.up();
        await settle(page);
    });
    await moveto(page, 160, 100);
    await click(page, 42, 130, 1);
    for (let b = 1; b <= 3; b++) {
        await key(page, 'x');
        await click(page, 172, 2, 1);
    }
    await key(page, 'F5');
    await key(page, 'b');
    for (const [x, y] of [[80, 16], [16, 16], [48, 16], [48, 48]]) await click(page, x, y, 1);
    await hold(' ', () => click(page, 112, 16, 1));
    await click(page, 16, 48, 1);
    await key(page, 'b');
    await key(page, 'Escape');
    await selectcells(16, 16, 48, 48);
    await hold('Control', () => key(page, 'c'));
    await hold('Control', () => key(page, 'v'));
    await click(page, 144, 80, 1);
    await key(page, 'Escape');
    await selectcells(16, 112, 80, 144);
    await key(page, 'f');
    await selectcells(80, 144, 80, 144);
    await key(page, 'Delete');
    await key(page, 'b');
    await click(page, 48, 16, 1);
    await moveto(page, 240, 48);
    await key(page, 'l');
    await key(page, 'F2');
    await typed(page, 'build.map');
    await key(page, 'Return');
}

// The eight files of a level as the page stores them.
async function storedlevel(page, base) {
    return page.evaluate((base, exts) => exts.map(e => {
        const p = '/levels/' + base + '.' + e;
        return Module.FS.analyzePath(p).exists ? Array.from(Module.FS.readFile(p)) : null;
    }), base, EXTENSIONS);
}

function expectlevel(files, what) {
    EXTENSIONS.forEach((ext, i) => {
        assert.ok(files[i], what + ': the .' + ext + ' file is missing');
        assert.deepEqual(Buffer.from(files[i]), expected(ext), what + ': the .' + ext + ' file differs');
    });
}

// ---------------------------------------------------------------------------
// Loading and the first frame
// ---------------------------------------------------------------------------
// The canvas as it shows the editor's first frame, captured when the wait
// after that frame ends. Also notes the input events for settle().
function capturefirstframe() {
    window.Module = {
        ruxframe(waits) {
            if (waits !== 2 || window.firstframe) return;
            const c = document.getElementById('screen');
            window.firstframe = {w: c.width, h: c.height,
                                 rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data)};
        },
    };
}

async function open(b, url, problems) {
    const page = await b.newPage();
    page.on('console', m => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', e => problems.push('page error: ' + e.message));
    page.on('requestfailed', r => problems.push('request failed: ' + r.url()));
    page.on('response', r => { if (r.status() >= 400) problems.push('HTTP ' + r.status() + ': ' + r.url()); });
    await page.evaluateOnNewDocument(capturefirstframe);
    await page.evaluateOnNewDocument(watchinput);
    await page.goto(url);
    await page.waitForFunction(() => window.firstframe, {timeout: 30000});
    return page;
}

// The golden picture holds palette indices; the canvas shows each one as
// two by two pixels in the colour the engine makes of the 6-bit palette.
function expectgolden(shot) {
    const pgm = fs.readFileSync(goldenfile);
    const header = 'P5\n320 200\n255\n';
    assert.equal(pgm.subarray(0, header.length).toString('latin1'), header, 'golden picture format');
    const indices = pgm.subarray(header.length);
    const pal = fs.readFileSync(palettefile);
    const eight = v => (v > 63 ? 255 : v * 4 + (v & 3));
    const rgb = i => i === 0 ? [0, 0, 0] : i === 255 ? [255, 255, 255]
        : [eight(pal[i * 3]), eight(pal[i * 3 + 1]), eight(pal[i * 3 + 2])];
    assert.equal(shot.w, 640);
    assert.equal(shot.h, 400);
    let differ = 0, first = null;
    for (let y = 0; y < 400; y++)
        for (let x = 0; x < 640; x++) {
            const want = rgb(indices[(y >> 1) * 320 + (x >> 1)]);
            const o = (y * 640 + x) * 4;
            if (shot.rgba[o] !== want[0] || shot.rgba[o + 1] !== want[1] || shot.rgba[o + 2] !== want[2]) {
                differ++;
                first = first || [x, y];
            }
        }
    assert.equal(differ, 0, differ + ' canvas pixels differ from the golden screen, the first at ' + first);
}

// ---------------------------------------------------------------------------
// The test
// ---------------------------------------------------------------------------
await runtests(pagedir, async (b, server, problems) => {
    const url = address(server);
    let page = await open(b, url, problems);
    expectgolden(await page.evaluate(() => window.firstframe));
    console.log('ok: the first frame equals the golden screen');

    // The editor works in the stored folder, which starts with the demo
    // level and names.txt.
    const seeded = await page.evaluate(() => ({
        cwd: Module.FS.cwd(),
        files: Object.fromEntries(Module.FS.readdir('/levels').filter(n => n[0] !== '.')
            .map(n => [n, Array.from(Module.FS.readFile('/levels/' + n))])),
    }));
    assert.equal(seeded.cwd, '/levels');
    const samples = pagefiles(path.join(pagedir, 'sample'));
    assert.deepEqual(Object.keys(seeded.files).sort(), samples, 'files of a first visit');
    for (const n of samples)
        assert.deepEqual(Buffer.from(seeded.files[n]), fs.readFileSync(path.join(pagedir, 'sample', n)), n);
    console.log('ok: the demo level and names.txt are there on a first visit');

    await play(page, fs.readFileSync(path.join(e2edir, 'edit.txt'), 'utf8'));
    expectlevel(await storedlevel(page, 'e2e'), 'saved in the browser');
    console.log('ok: the edit saved the same eight files as the native editor');

    // The stored level survives a reload and loads into the editor again.
    await page.reload();
    await page.waitForFunction(() => window.firstframe, {timeout: 30000});
    await key(page, 'F9');
    await typed(page, 'e2e');
    await key(page, 'Return');
    await key(page, 'F10');
    await clearfield(page);
    await typed(page, 'again');
    await key(page, 'Return');
    await waitfile(page, 'again.map', 2025);
    expectlevel(await storedlevel(page, 'again'), 'loaded after a reload and saved again');
    console.log('ok: after a reload the saved level loads again');

    // Upload a level under a new name, load and save it in the editor, and
    // download what was saved.
    const up = path.join(work, 'up');
    fs.mkdirSync(up);
    const uploads = EXTENSIONS.map(e => {
        const f = path.join(up, 'trip.' + e);
        fs.writeFileSync(f, expected(e));
        return f;
    });
    await (await page.$('#upload')).uploadFile(...uploads);
    await waitfile(page, 'trip.map', 2025);
    await key(page, 'F9');
    await clearfield(page);
    await typed(page, 'trip');
    await key(page, 'Return');
    await key(page, 'F10');
    await clearfield(page);
    await typed(page, 'trip2');
    await key(page, 'Return');
    await waitfile(page, 'trip2.map', 2025);
    await page.waitForFunction(() => [...document.querySelectorAll('#levels option')].some(o => o.value === 'trip2'));
    await page.select('#levels', 'trip2');
    const down = path.join(work, 'down');
    fs.mkdirSync(down);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: down});
    await page.click('#download');
    const zip = path.join(down, 'trip2.zip');
    await page.waitForFunction(() => /Downloading/.test(document.getElementById('status').textContent));
    for (let i = 0; i < 300 && !fs.existsSync(zip); i++) await new Promise(r => setTimeout(r, 50));
    assert.ok(fs.existsSync(zip), 'the download trip2.zip did not arrive');
    // Python's zipfile checks every CRC while it extracts.
    execFileSync('python3', ['-m', 'zipfile', '-e', zip, path.join(down, 'files')]);
    const names = fs.readdirSync(path.join(down, 'files')).sort();
    assert.deepEqual(names, EXTENSIONS.map(e => 'trip2.' + e).sort(), 'files in the zip');
    expectlevel(EXTENSIONS.map(e => fs.readFileSync(path.join(down, 'files', 'trip2.' + e))), 'uploaded, saved and downloaded');
    console.log('ok: upload and download round-trip a level');

    // Tab, the cursor keys and Escape: Tab to the map mode, where Left only
    // scrolls, Tab on round to mode 1, where the cursor keys roll char 1
    // one pixel right and one line down. Escape then ends the editor.
    await click(page, 42, 130, 1);
    await key(page, 'Tab');
    await key(page, 'ArrowLeft');
    for (let i = 0; i < 3; i++) await key(page, 'Tab');
    for (const k of ['ArrowLeft', 'ArrowUp', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown']) await key(page, k);
    await key(page, 'F10');
    await clearfield(page);
    await typed(page, 'keys');
    await key(page, 'Return');
    await waitfile(page, 'keys.map', 2025);
    const rolled = Buffer.from(expected('chr'));
    const char1 = rolled.subarray(8, 16).map(v => ((v >> 1) | (v << 7)) & 255);
    for (let i = 0; i < 8; i++) rolled[8 + i] = char1[(i + 7) % 8];
    const keyed = await storedlevel(page, 'keys');
    assert.deepEqual(Buffer.from(keyed[EXTENSIONS.indexOf('chr')]), rolled, 'char 1 after the cursor keys');
    assert.deepEqual(Buffer.from(keyed[EXTENSIONS.indexOf('map')]), expected('map'), 'the map after the cursor keys');
    // The editor ends within the frame that sees Escape, so no frames follow.
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => !document.getElementById('restart').hidden, {timeout: 30000});
    await page.keyboard.up('Escape');
    console.log('ok: Tab, the cursor keys and Escape reach the editor');

    // The map-building tools on a fresh start: the steps of
    // tests/e2e/buildlevel.sh (Space held, Shift+drag selections, Ctrl+C and
    // Ctrl+V, Delete, the block chooser, F2), and the same map file.
    await page.click('#restart');
    await page.waitForFunction(() => window.firstframe, {timeout: 30000});
    await buildlevel(page);
    await waitfile(page, 'build.map', fs.statSync(path.join(e2edir, 'expected-build', 'build.map')).size);
    const built = await page.evaluate(() => Array.from(Module.FS.readFile('/levels/build.map')));
    assert.deepEqual(Buffer.from(built), fs.readFileSync(path.join(e2edir, 'expected-build', 'build.map')),
        'the map built with the chooser, stamp and fills');
    console.log('ok: Shift, Ctrl, Space, Delete and the block chooser build the same map as natively');

    // Two wheel notches down step the map mode's block from 1 to 3.
    await moveto(page, 16, 16);
    for (let i = 0; i < 2; i++) {
        await page.mouse.wheel({deltaY: 100});
        await settle(page);
    }
    await click(page, 16, 16, 1);
    await key(page, 'F2');
    await typed(page, 'wheel.map');
    await key(page, 'Return');
    await waitfile(page, 'wheel.map', built.length);
    const wheeled = Buffer.from(built);
    wheeled[5] = 3;     // cell (0, 0), after the map's 5-byte header
    assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/levels/wheel.map')))),
        wheeled, 'the map after the wheel');
    console.log('ok: the mouse wheel steps the block');

    assert.deepEqual(problems, [], 'the page reported problems');
    console.log('ok: no console errors, no failed requests');
}, () => fs.rmSync(work, {recursive: true, force: true}));
