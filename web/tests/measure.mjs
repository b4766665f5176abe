// Measures the levelsmith web page in headless Chromium (a measurement, not
// a test): bytes downloaded, time from navigation to the editor's first
// frame, frames a second and how busy the page's main thread is while the
// editor sits idle, and again while the pointer moves all the time.
//
// usage: node measure.mjs <page dir> [seconds of each phase, default 10]
import {address, browser, serve} from './harness.mjs';

const [pagedir, secondsarg] = process.argv.slice(2);
if (!pagedir) {
    console.error('usage: node measure.mjs <page dir> [seconds]');
    process.exit(2);
}
const seconds = +(secondsarg || 10);

// Runs in the page before anything else: times the first frame and the
// editor's own work (from waking up to waiting again) from the frame hooks.
function watchframes() {
    const w = window.watch = {awake: 0, since: 0, first: 0};
    window.Module = {
        ruxsleep(waiting) {
            const now = performance.now();
            if (waiting) {
                if (w.since) w.awake += now - w.since;
                if (!w.first && this.ruxframes === 1) w.first = now;
            } else {
                w.since = now;
            }
        },
    };
}

const server = await serve(pagedir);
const b = await browser();
try {
    const page = await b.newPage();
    let bytes = 0;
    const files = [];
    page.on('response', async r => {
        try {
            const n = (await r.buffer()).length;
            bytes += n;
            files.push(new URL(r.url()).pathname + ' ' + n);
        } catch { /* a response without a body */ }
    });
    await page.evaluateOnNewDocument(watchframes);
    await page.goto(address(server), {waitUntil: 'load'});
    await page.waitForFunction(() => window.watch.first > 0, {timeout: 30000});
    const first = await page.evaluate(() => window.watch.first);

    // Let loading settle, then watch the idle editor.
    await new Promise(r => setTimeout(r, 1000));
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metric = async () => {
        const m = (await cdp.send('Performance.getMetrics')).metrics;
        return Object.fromEntries(m.map(e => [e.name, e.value]));
    };
    const before = await metric();
    const start = await page.evaluate(() => ({frames: Module.ruxframes, awake: window.watch.awake, t: performance.now()}));
    await new Promise(r => setTimeout(r, seconds * 1000));
    const after = await metric();
    const end = await page.evaluate(() => ({frames: Module.ruxframes, awake: window.watch.awake, t: performance.now()}));

    // The same with the pointer moving over the screen all the time, so
    // that every frame is drawn anew and sent to the canvas.
    await page.evaluate(() => {
        const c = document.getElementById('screen'), r = c.getBoundingClientRect();
        let a = 0;
        window.mover = setInterval(() => {
            a += 0.05;
            const x = r.left + r.width * (0.5 + 0.4 * Math.cos(a)), y = r.top + r.height * (0.5 + 0.4 * Math.sin(a));
            c.dispatchEvent(new MouseEvent('mousemove', {clientX: x, clientY: y, bubbles: true}));
        }, 5);
    });
    const mbefore = await metric();
    const mstart = await page.evaluate(() => ({frames: Module.ruxframes, awake: window.watch.awake, t: performance.now()}));
    await new Promise(r => setTimeout(r, seconds * 1000));
    const mafter = await metric();
    const mend = await page.evaluate(() => ({frames: Module.ruxframes, awake: window.watch.awake, t: performance.now()}));
    await page.evaluate(() => clearInterval(window.mover));
    const mwall = (mend.t - mstart.t) / 1000;

    const wall = (end.t - start.t) / 1000;
    const fps = (end.frames - start.frames) / wall;
    const busy = (after.TaskDuration - before.TaskDuration) / wall;
    const script = (after.ScriptDuration - before.ScriptDuration) / wall;
    const editor = (end.awake - start.awake) / 1000 / wall;
    console.log('downloaded:            ' + bytes + ' bytes (' + (bytes / 1048576).toFixed(2) + ' MB) in ' + files.length + ' files');
    for (const f of files.sort()) console.log('    ' + f);
    console.log('first frame:           ' + first.toFixed(0) + ' ms after navigation');
    console.log('frame rate, idle:      ' + fps.toFixed(1) + ' frames a second over ' + wall.toFixed(1) + ' s');
    console.log('main thread busy:      ' + (busy * 100).toFixed(1) + '% (all tasks), ' +
                (script * 100).toFixed(1) + '% (script), ' + (editor * 100).toFixed(1) + '% (the editor awake)');
    console.log('frame rate, pointer moving: ' + ((mend.frames - mstart.frames) / mwall).toFixed(1) + ' frames a second, main thread busy ' +
                ((mafter.TaskDuration - mbefore.TaskDuration) / mwall * 100).toFixed(1) + '% (all tasks), ' +
                ((mend.awake - mstart.awake) / 1000 / mwall * 100).toFixed(1) + '% (the editor awake)');
} finally {
    await b.close();
    server.close();
}
