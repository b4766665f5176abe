// The web page's storage in headless Chromium, with two pages of the same
// site open at once:
//   1. a save writes each file it changed into storage with one write, under
//      its final name only, never a temporary one; a save that changed
//      nothing writes nothing, and a page that finds its files stored writes
//      nothing when it starts;
//   2. two pages save different levels, one of them over the demo level that
//      both started with: every level survives, neither page brings back a
//      file the other replaced, and each page loads what the other saved;
//   3. temporary files that earlier versions of the page left in storage
//      are dropped when a page starts;
//   4. leaving a page (close, reload) while the level has unsaved changes
//      asks the browser's question; leaving it with nothing unsaved asks
//      nothing.
//
// usage: node storage_test.mjs <page dir>
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {address, clearfield, click, key, pagefiles, runtests, typed, watchinput} from './harness.mjs';

const [pagedir] = process.argv.slice(2);
if (!pagedir) {
    console.error('usage: node storage_test.mjs <page dir>');
    process.exit(2);
}
// A level's files, as the demo level beside the page has them.
const EXTENSIONS = pagefiles(path.join(pagedir, 'sample'))
    .filter(n => n.startsWith('demo.')).map(n => n.slice(5)).sort();
const levelfiles = base => EXTENSIONS.map(e => base + '.' + e);
const HIDDEN = /^\./;

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------
// Runs in the page before its own script: notes the editor's start and
// every write the page makes into IndexedDB (window.storagewrites).
function watchstorage() {
    window.storagewrites = [];
    for (const op of ['put', 'add', 'delete', 'clear']) {
        const real = IDBObjectStore.prototype[op];
        IDBObjectStore.prototype[op] = function (...args) {
            const key = op === 'put' || op === 'add' ? args[1] : args[0];
            window.storagewrites.push({op, name: typeof key === 'string' ? key.replace(/^\/levels\//, '') : String(key)});
            return real.apply(this, args);
        };
    }
    window.Module = {ruxframe(waits) { if (waits >= 2) window.started = true; }};
}

// Once the editor runs: counts the saves the page has finished storing.
// Input goes to the page in front (a page behind draws no frames); waits on
// a page behind poll.
async function ready(page) {
    await page.waitForFunction(() => window.started, {polling: 50, timeout: 30000});
    await page.evaluate(() => {
        window.saves = 0;
        const store = Module.ruxsync;
        Module.ruxsync = done => store(() => {
            window.saves++;
            done();
        });
    });
}

async function openpage(b, url, problems) {
    const page = await b.newPage();
    page.on('console', m => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', e => problems.push('page error: ' + e.message));
    page.on('requestfailed', r => problems.push('request failed: ' + r.url()));
    await page.evaluateOnNewDocument(watchinput);
    await page.evaluateOnNewDocument(watchstorage);
    await page.goto(url);
    await ready(page);
    return page;
}

const writes = page => page.evaluate(() => window.storagewrites.length);
const writessince = (page, n) => page.evaluate(n => window.storagewrites.slice(n), n);

// F10 under this name; resolves to the storage writes of the save.
// With replace, the name is another level's: the editor asks first, and y
// answers.
async function save(page, name, replace = false) {
    await page.bringToFront();
    const [before, saves] = await Promise.all([writes(page), page.evaluate(() => window.saves)]);
    await key(page, 'F10');
    await clearfield(page);
    await typed(page, name);
    await key(page, 'Return');
    if (replace) await key(page, 'y');
    await page.waitForFunction(n => window.saves > n, {polling: 50, timeout: 30000}, saves);
    return writessince(page, before);
}

// F9 with this name.
async function load(page, name) {
    await page.bringToFront();
    await key(page, 'F9');
    await clearfield(page);
    await typed(page, name);
    await key(page, 'Return');
}

// Char 1 of the char sheet rolled one pixel right (mode 1): only the char
// file changes.
async function rollchar(page) {
    await page.bringToFront();
    await click(page, 42, 130, 1);
    await key(page, 'ArrowRight');
}

// Every file in storage, by name, read straight from IndexedDB.
function stored(page) {
    return page.evaluate(() => new Promise((resolve, reject) => {
        const request = indexedDB.open('/levels');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
            const db = request.result, tx = db.transaction(['FILE_DATA']), files = {};
            tx.objectStore('FILE_DATA').openCursor().onsuccess = e => {
                const c = e.target.result;
                if (!c) return;
                if (c.value.contents) files[c.key.replace(/^\/levels\//, '')] = Array.from(c.value.contents);
                c.continue();
            };
            tx.oncomplete = () => {
                db.close();
                resolve(files);
            };
        };
    }));
}

// Puts a file straight into storage, bypassing the page: with sametime the
// record keeps the time of the one it replaces, so that no page can tell
// that it changed.
function putrecord(page, name, bytes, sametime) {
    return page.evaluate((name, bytes, sametime) => new Promise((resolve, reject) => {
        const request = indexedDB.open('/levels');
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
            const db = request.result, tx = db.transaction(['FILE_DATA'], 'readwrite');
            const store = tx.objectStore('FILE_DATA'), key = '/levels/' + name;
            store.get(key).onsuccess = e => {
                const old = e.target.result;
                store.put({timestamp: sametime && old ? old.timestamp : new Date(), mode: 0o100600,
                           contents: new Uint8Array(bytes)}, key);
            };
            tx.oncomplete = () => {
                db.close();
                resolve();
            };
            tx.onerror = () => reject(tx.error);
        };
    }), name, bytes, sametime);
}

// A file of the page's folder, as the editor sees it; null when missing.
const memfile = (page, name) => page.evaluate(n => {
    const p = '/levels/' + n;
    return Module.FS.analyzePath(p).exists ? Array.from(Module.FS.readFile(p)) : null;
}, name);

const putnames = list => list.filter(w => w.op === 'put' || w.op === 'add').map(w => w.name).sort();

// Leaves the page (close or reload), answering a question with stay or
// leave; resolves to the types of the questions asked.
async function leave(page, how, answer) {
    const asked = [];
    let shown;
    const question = new Promise(r => { shown = r; });
    const ondialog = async d => {
        asked.push(d.type());
        if (answer === 'stay') await d.dismiss();
        else await d.accept();
        shown();
    };
    page.on('dialog', ondialog);
    await page.bringToFront();
    try {
        if (how === 'close') {
            const closed = new Promise(r => page.once('close', r));
            await page.close({runBeforeUnload: true});
            await (answer === 'stay' ? Promise.race([closed, question]) : closed);
        } else {
            await page.reload();
            await ready(page);
        }
    } finally {
        page.off('dialog', ondialog);
    }
    return asked;
}

// ---------------------------------------------------------------------------
// The test
// ---------------------------------------------------------------------------
await runtests(pagedir, async (b, server, problems) => {
    const url = address(server);
    const pa = await openpage(b, url, problems);   // the first visit stores the demo level
    const pb = await openpage(b, url, problems);
    assert.deepEqual(await writessince(pb, 0), [], 'a page that finds its files stored writes at start');

    // 1. One write per file a save changed.
    await load(pa, 'demo');
    const counts = [
        {what: 'a new name', change: null, expect: levelfiles('count')},
        {what: 'char 1 rolled', change: rollchar, expect: ['count.chr']},
        {what: 'nothing changed', change: null, expect: []},
    ];
    const report = [];
    for (const c of counts) {
        if (c.change) await c.change(pa);
        const w = await save(pa, 'count');
        assert.deepEqual(w.filter(x => x.op !== 'put'), [], c.what + ': a save deleted or cleared');
        assert.deepEqual(putnames(w), c.expect.slice().sort(), c.what + ': files written');
        report.push(c.what + ' ' + w.length);
    }
    const rolled = await memfile(pa, 'count.chr');
    let files = await stored(pa);
    for (const n of levelfiles('count')) assert.deepEqual(files[n], await memfile(pa, n), 'stored ' + n);
    const all = await writessince(pa, 0);
    assert.deepEqual(all.filter(w => HIDDEN.test(w.name)), [], 'temporary names written into storage');
    assert.deepEqual(Object.keys(files).filter(n => HIDDEN.test(n)), [], 'temporary names in storage');
    console.log('ok: storage writes of one save (' + report.join(', ') + '), no temporary name');

    // 2. Page B saves a new level while storage holds a demo.chr it has not
    // heard of (as when the notice of another page's save is still on its
    // way): it writes its own files only. Then page A saves over the demo
    // level, and each page finds and loads what the other saved.
    const demobefore = files['demo.chr'];
    const unheard = demobefore.map(v => v ^ 0xff);
    await pb.bringToFront();
    await putrecord(pb, 'demo.chr', unheard, true);
    assert.deepEqual(putnames(await save(pb, 'beta')), levelfiles('beta'), 'the other page saving a new level');
    files = await stored(pb);
    assert.deepEqual(files['demo.chr'], unheard, 'a save brought back a file the page did not save');
    assert.deepEqual(putnames(await save(pa, 'demo', true)), ['demo.chr'], 'saving over the demo level');
    files = await stored(pa);
    for (const n of [...levelfiles('count'), ...levelfiles('demo'), ...levelfiles('beta')])
        assert.ok(files[n], n + ' is no longer stored');
    assert.deepEqual(files['demo.chr'], rolled, 'the demo level saved over');
    // Each page finds what the other saved, and loads it.
    const seen = (page, what, test, ...args) => page.waitForFunction(test, {polling: 50, timeout: 30000}, ...args)
        .catch(() => assert.fail(what));
    await seen(pb, 'page B never saw the demo.chr page A saved', c => {
        const p = '/levels/demo.chr';
        return Module.FS.analyzePath(p).exists && Module.FS.readFile(p).join() === c;
    }, rolled.join());
    await seen(pb, 'page B never listed the level page A saved',
        () => [...document.querySelectorAll('#levels option')].some(o => o.value === 'count'));
    await seen(pa, 'page A never listed the level page B saved',
        () => [...document.querySelectorAll('#levels option')].some(o => o.value === 'beta'));
    await load(pb, 'count');
    await save(pb, 'seen');
    assert.deepEqual(await memfile(pb, 'seen.chr'), rolled, 'a level the other page saved, loaded and saved again');
    console.log('ok: two pages save different levels; both survive and each loads what the other saved');

    // 3. A temporary file left in storage by an earlier page goes.
    const leftover = '.demo.map.Qz3k9W';
    await putrecord(pa, leftover, [1, 2, 3, 4, 5], false);
    assert.ok((await stored(pa))[leftover], 'the leftover was not put into storage');
    const pc = await openpage(b, url, problems);
    assert.equal((await stored(pc))[leftover], undefined, 'a leftover temporary file stays in storage');
    assert.equal(await memfile(pc, leftover), null, 'a leftover temporary file is in the folder');
    await pc.close();
    console.log('ok: a temporary file left by an earlier page is dropped');

    // 4. The question when leaving the page.
    const leaving = [
        {what: 'closing with unsaved changes', page: pa, change: rollchar, how: 'close', answer: 'stay', asks: true},
        {what: 'reloading with unsaved changes', page: pa, change: null, how: 'reload', answer: 'leave', asks: true},
        {what: 'closing after a load', page: pa, change: p => load(p, 'demo'), how: 'close', answer: 'leave', asks: false},
        {what: 'closing after a save', page: pb, change: null, how: 'close', answer: 'leave', asks: false},
    ];
    for (const c of leaving) {
        if (c.change) await c.change(c.page);
        const asked = await leave(c.page, c.how, c.answer);
        assert.deepEqual(asked, c.asks ? ['beforeunload'] : [], c.what);
        if (c.answer === 'stay') {
            assert.ok(!c.page.isClosed(), c.what + ': the page closed after all');
            assert.equal(await c.page.evaluate(() => Module._editorunsaved()), 1, c.what + ': the change is gone');
        }
    }
    console.log('ok: leaving asks the browser\'s question exactly when the level has unsaved changes');

    assert.deepEqual(problems, [], 'the pages reported problems');
    console.log('ok: no console errors, no failed requests');
});
