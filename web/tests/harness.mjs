// Shared parts of the web page's browser tests and measuring script: a
// static server for the built page, headless Chromium, the editor's count of
// finished waits as the clock that input steps wait on, and the input steps.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import {serve as servefolder} from '../serve.mjs';

// Serves the files of dir on 127.0.0.1 at a free port with the page's own
// server (scripts/web.sh); resolves to the server.
export function serve(dir) {
    return servefolder(dir, 0);
}

// The files of the page's folder dir, without the build's compressed
// copies (NAME.gz, NAME.br) of them.
export function pagefiles(dir) {
    return fs.readdirSync(dir).filter(n => !/\.(gz|br)$/.test(n)).sort();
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

// Virtual-screen pixel (x, y) in page coordinates, at whatever size the
// canvas is shown: the whole page pixel nearest its middle that lies on it
// (the browser hands mouse positions over in whole pixels).
export async function pixelat(page, x, y) {
    const box = await (await page.$('#screen')).boundingBox();
    const onpixel = (start, size, count, v) => {
        const lo = start + v * size / count, hi = start + (v + 1) * size / count, mid = (lo + hi) / 2;
        let best = Math.round(mid);
        for (let p = Math.ceil(lo); p < hi; p++) if (p > lo && Math.abs(p - mid) < Math.abs(best - mid)) best = p;
        return best >= lo && best < hi ? best : mid;
    };
    return {x: onpixel(box.x, box.width, 320, x), y: onpixel(box.y, box.height, 200, y)};
}

export async function moveto(page, x, y) {
    const at = await pixelat(page, x, y);
    await page.mouse.move(at.x, at.y);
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

// Runs a test file: its steps get the browser, the server of the page in
// dir and the list its pages report problems into. The first failed
// assertion ends them with its message (and the problems so far); the
// browser and the server are closed and done() runs either way. Exits with
// status 1 after a failure, else 0.
export async function runtests(dir, steps, done = () => {}) {
    const server = await serve(dir);
    const b = await browser();
    const problems = [];
    let failed = false;
    try {
        await steps(b, server, problems);
    } catch (e) {
        failed = true;
        console.error('FAILED: ' + e.message);
        if (problems.length) console.error(problems.join('\n'));
    } finally {
        await b.close();
        server.close();
        done();
    }
    process.exit(failed ? 1 : 0);
}
