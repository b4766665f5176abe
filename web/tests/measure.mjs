// Measures the levelsmith web page in headless Chromium (a measurement, not
// a test): bytes sent and their size unpacked, and the time from
// navigation to the editor's first frame, on a first visit over the
// loopback and over a link like a mobile 4G one; then frames a second and
// how busy the page's main thread is while the editor sits idle in mode 1
// (a blinking marker) and in the map mode, and again while the pointer
// moves all the time; then the time of one whole-level save (F10) with 2
// and with 202 levels stored.
//
// usage: node measure.mjs <page dir> [seconds of each phase, default 10]
import {address, browser, clearfield, key, serve, typed, watchinput} from './harness.mjs';

const [pagedir, secondsarg] = process.argv.slice(2);
if (!pagedir) {
    console.error('usage: node measure.mjs <page dir> [seconds]');
    process.exit(2);
}
const seconds = +(secondsarg || 10);

// A link like a mobile 4G one: 165 ms round trip, 9 Mbit/s down, 1.5 up.
const FOURG = {offline: false, latency: 165, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8};

// Runs in the page before anything else: times the first frame and the
// editor's own work (from waking up to waiting again) from the frame hooks.
function watchframes() {
    const w = window.watch = {awake: 0, since: 0, first: 0};
    window.Module = {
        ruxsleep(waiting) {
            const now = performance.now();
            if (waiting) {
                if (w.since) w.awake += now - w.since;
            } else {
                w.since = now;
            }
        },
        // The first wait has ended: the editor draws its first frame now
        // (well under a millisecond).
        ruxframe(waits) {
            if (waits === 1) w.first = performance.now();
        },
    };
}

// A first visit in a fresh browser profile (no cache, no service worker):
// the page, its files as sent and unpacked, and the time to the first frame.
async function firstvisit(b, url, conditions) {
    const context = await b.createBrowserContext();
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    if (conditions) await cdp.send('Network.emulateNetworkConditions', conditions);
    const files = new Map();
    const file = id => files.get(id) || files.set(id, {sent: 0, size: 0, encoding: ''}).get(id);
    cdp.on('Network.responseReceived', e => {
        Object.assign(file(e.requestId), {path: new URL(e.response.url).pathname,
                                          encoding: e.response.headers['content-encoding'] || e.response.headers['Content-Encoding'] || ''});
    });
    cdp.on('Network.dataReceived', e => { file(e.requestId).size += e.dataLength; });
    cdp.on('Network.loadingFinished', e => { file(e.requestId).sent = e.encodedDataLength; });
    await page.evaluateOnNewDocument(watchframes);
    await page.evaluateOnNewDocument(watchinput);
    await page.goto(url, {waitUntil: 'load'});
    await page.waitForFunction(() => window.watch.first > 0, {timeout: 60000});
    const first = await page.evaluate(() => window.watch.first);
    return {context, page, first, files: [...files.values()].filter(f => f.path)};
}

// Stores copies of the demo level under other names straight into the
// page's storage, as if saved earlier.
function storecopies(page, count) {
    return page.evaluate(count => new Promise((resolve, reject) => {
        const request = indexedDB.open('/levels');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
            const db = request.result, tx = db.transaction(['FILE_DATA'], 'readwrite');
            const store = tx.objectStore('FILE_DATA');
            const demo = Module.FS.readdir('/levels').filter(n => n.startsWith('demo.'));
            for (let i = 0; i < count; i++)
                for (const n of demo)
                    store.put({timestamp: new Date(), mode: 0o100644, contents: Module.FS.readFile('/levels/' + n)},
                              '/levels/copy' + i + n.slice(4));
            tx.oncomplete = () => { db.close(); resolve(); };
            tx.onerror = () => reject(tx.error);
        };
    }), count);
}

// One F10 of the demo level under a new name: milliseconds from the Return
// key to the saved files being stored (including the wait of up to one
// frame before the editor reads the key).
async function timesave(page, name) {
    await key(page, 'F9');
    await clearfield(page);
    await typed(page, 'demo');
    await key(page, 'Return');
    await key(page, 'F10');
    await clearfield(page);
    await typed(page, name);
    await page.evaluate(() => {
        window.saved = 0;
        const store = Module.ruxsync;
        Module.ruxsync = done => store(() => {
            window.saved = performance.now();
            Module.ruxsync = store;
            done();
        });
        document.getElementById('screen').addEventListener('keydown', () => { window.asked = performance.now(); },
                                                           {once: true, capture: true});
    });
    await key(page, 'Return');
    await page.waitForFunction(() => window.saved > 0, {timeout: 60000});
    return page.evaluate(() => window.saved - window.asked);
}

// Frames drawn, frame periods passed, the editor's awake time, the clock.
const sample = page => page.evaluate(() => ({frames: Module.ruxframes, periods: Module.ruxperiods,
                                            awake: window.watch.awake, t: performance.now()}));

const server = await serve(pagedir);
const b = await browser();
try {
    // The same first visit over a 4G-like link, then over the loopback;
    // the second one is watched on.
    const slow = await firstvisit(b, address(server), FOURG);
    await slow.context.close();
    const {page, first, files} = await firstvisit(b, address(server), null);

    // Let loading settle, then watch the idle editor in mode 1 and, after
    // a Tab, in the map mode.
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metric = async () => {
        const m = (await cdp.send('Performance.getMetrics')).metrics;
        return Object.fromEntries(m.map(e => [e.name, e.value]));
    };
    const idle = [];
    for (const mode of ['mode 1', 'map mode']) {
        if (mode === 'map mode') {
            await page.focus('#screen');
            await key(page, 'Tab');
        }
        await new Promise(r => setTimeout(r, 1000));
        const before = await metric();
        const start = await sample(page);
        await new Promise(r => setTimeout(r, seconds * 1000));
        const after = await metric();
        const end = await sample(page);
        idle.push({mode, before, start, after, end});
    }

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
    const mstart = await sample(page);
    await new Promise(r => setTimeout(r, seconds * 1000));
    const mafter = await metric();
    const mend = await sample(page);
    await page.evaluate(() => clearInterval(window.mover));
    const mwall = (mend.t - mstart.t) / 1000;

    // Saving with few and with many levels stored.
    const savetimes = [];
    for (const [copies, name] of [[0, 'timed'], [200, 'timedmany']]) {
        if (copies) {
            await storecopies(page, copies);
            await page.reload({waitUntil: 'load'});
            await page.waitForFunction(() => window.watch.first > 0, {timeout: 30000});
        }
        await page.click('#screen');
        const ms = await timesave(page, name);
        savetimes.push('    ' + (copies + 2) + ' levels stored: ' + ms.toFixed(1) + ' ms');
    }

    const rate = (a, b, w) => ((b - a) / w).toFixed(1);
    const pct = v => (v * 100).toFixed(2) + '%';
    const sum = (list, field) => list.reduce((n, f) => n + f[field], 0);
    console.log('first visit:   ' + sum(files, 'sent') + ' bytes sent with headers (' + sum(files, 'size') + ' unpacked) in ' +
                files.length + ' files');
    for (const f of files.sort((x, y) => x.path < y.path ? -1 : 1))
        console.log('    ' + f.path + ' ' + f.sent + ' sent' + (f.encoding ? ' (' + f.encoding + ')' : '') + ', ' + f.size + ' unpacked');
    console.log('first frame:   ' + first.toFixed(0) + ' ms after navigation (loopback), ' + slow.first.toFixed(0) +
                ' ms over a 4G-like link (' + FOURG.latency + ' ms round trip, 9 Mbit/s)');
    for (const {mode, before, start, after, end} of idle) {
        const wall = (end.t - start.t) / 1000;
        const busy = (after.TaskDuration - before.TaskDuration) / wall;
        const script = (after.ScriptDuration - before.ScriptDuration) / wall;
        const editor = (end.awake - start.awake) / 1000 / wall;
        console.log('idle, ' + mode + ', ' + wall.toFixed(1) + ' s: frame clock ' + rate(start.periods, end.periods, wall) +
                    ' frames a second, ' + rate(start.frames, end.frames, wall) + ' frames drawn a second; main thread busy ' +
                    pct(busy) + ' (all tasks), ' + pct(script) + ' (script), ' + pct(editor) + ' (the editor awake)');
    }
    const mbusy = (mafter.TaskDuration - mbefore.TaskDuration) / mwall;
    const meditor = (mend.awake - mstart.awake) / 1000 / mwall;
    console.log('pointer moving, ' + mwall.toFixed(1) + ' s: frame clock ' + rate(mstart.periods, mend.periods, mwall) +
                ' frames a second, ' + rate(mstart.frames, mend.frames, mwall) + ' frames drawn a second; main thread busy ' +
                pct(mbusy) + ' (all tasks), ' + pct(meditor) + ' (the editor awake)');
    console.log('one save (F10, Return to stored):');
    for (const line of savetimes) console.log(line);
} finally {
    await b.close();
    server.close();
}
