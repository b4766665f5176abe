// The editor's level keys on the page, in headless Chromium with two pages
// of the same site open at once:
//   1. Ctrl+O lists the levels in the page's storage: one another page
//      saved before the list opened, and one it saved while the list
//      showed; Return loads the one typed;
//   2. Ctrl+S saves the level under its name, and the stored bytes are the
//      bytes of the page's folder;
//   3. the page keeps Ctrl+O and Ctrl+S from the browser (their keydown is
//      default-prevented) on the screen and on a control of the page, where
//      they go to the editor, which takes the keyboard back;
//   4. the "New level" button asks the new-level question: Y keeps the
//      chars and blocks, N clears all;
//   5. the "Tile set" button acts only while the level list shows, and
//      there takes the highlighted level's tile set (chars, char colours,
//      char info bits and blocks) and nothing else.
//
// usage: node workshop_test.mjs <page dir>
import assert from 'node:assert/strict';
import {address, clearfield, click, key, runtests, settle, typed, watchinput} from './harness.mjs';

const [pagedir] = process.argv.slice(2);
if (!pagedir) {
    console.error('usage: node workshop_test.mjs <page dir>');
    process.exit(2);
}
const EXTENSIONS = ['lvz', 'lva', 'lvd', 'chr', 'chi', 'blk', 'chc', 'map'];
const TILESET = ['chr', 'chi', 'blk', 'chc'];

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------
// Runs in the page before its own script: notes the editor's start.
function watchstart() {
    window.Module = {ruxframe(waits) { if (waits >= 2) window.started = true; }};
}

async function openpage(b, url, problems) {
    const page = await b.newPage();
    page.on('console', m => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', e => problems.push('page error: ' + e.message));
    await page.evaluateOnNewDocument(watchinput);
    await page.evaluateOnNewDocument(watchstart);
    await page.goto(url);
    await page.waitForFunction(() => window.started, {polling: 50, timeout: 30000});
    // Counts the saves the page has finished storing.
    await page.evaluate(() => {
        window.saves = 0;
        const store = Module.ruxsync;
        Module.ruxsync = done => store(() => {
            window.saves++;
            done();
        });
    });
    return page;
}

// Input goes to the page in front; a page behind draws no frames.
async function front(page) {
    await page.bringToFront();
    await page.focus('#screen');
}

async function ctrl(page, k) {
    await page.keyboard.down('Control');
    await settle(page);
    await key(page, k);
    await page.keyboard.up('Control');
    await settle(page);
}

const saves = page => page.evaluate(() => window.saves);
const saved = (page, before, what = 'a save') =>
    page.waitForFunction(n => window.saves > n, {polling: 50, timeout: 30000}, before)
        .catch(() => assert.fail(what + ' was never stored'));

// F10 under a new name.
async function saveas(page, name) {
    const before = await saves(page);
    await key(page, 'F10');
    await clearfield(page);
    await typed(page, name);
    await key(page, 'Return');
    await saved(page, before);
}

// Ctrl+O, the name typed, then Return (or what pick does).
async function fromlist(page, name, pick = () => key(page, 'Return')) {
    await ctrl(page, 'o');
    await typed(page, name);
    await pick();
}

// Char 1 rolled one pixel right (mode 1): the char file changes.
async function rollchar(page) {
    await click(page, 42, 130, 1);
    await key(page, 'ArrowRight');
}

// A level's files in the page's folder, by extension; null when missing.
const level = (page, base) => page.evaluate((base, exts) => Object.fromEntries(exts.map(e => {
    const p = '/levels/' + base + '.' + e;
    return [e, Module.FS.analyzePath(p).exists ? Array.from(Module.FS.readFile(p)) : null];
})), base, EXTENSIONS);

// A level's files as stored in IndexedDB, by extension.
const storedlevel = (page, base) => page.evaluate((base, exts) => new Promise((resolve, reject) => {
    const request = indexedDB.open('/levels');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
        const db = request.result, store = db.transaction(['FILE_DATA']).objectStore('FILE_DATA'), files = {};
        for (const e of exts)
            store.get('/levels/' + base + '.' + e).onsuccess = r => {
                files[e] = r.target.result ? Array.from(r.target.result.contents) : null;
            };
        store.transaction.oncomplete = () => {
            db.close();
            resolve(files);
        };
    };
}), base, EXTENSIONS);

function samefiles(got, want, exts, what) {
    for (const e of exts) {
        assert.ok(got[e] && want[e], what + ': a .' + e + ' file is missing');
        assert.deepEqual(got[e], want[e], what + ': the .' + e + ' files differ');
    }
}

// ---------------------------------------------------------------------------
// The test
// ---------------------------------------------------------------------------
await runtests(pagedir, async (b, server, problems) => {
    const url = address(server);
    const pa = await openpage(b, url, problems);   // the first visit stores the demo level
    const pb = await openpage(b, url, problems);

    // 1. Page B saves beta (the demo with char 1 rolled) before page A opens
    // its list, and gamma (beta with char 1 rolled again) while it shows.
    await front(pb);
    await fromlist(pb, 'demo');
    await rollchar(pb);
    await saveas(pb, 'beta');
    await front(pa);
    await fromlist(pa, 'beta');
    await saveas(pa, 'check');
    const beta = await level(pb, 'beta');
    samefiles(await level(pa, 'check'), beta, EXTENSIONS, 'the level another page saved, picked from the list');
    const demo = await level(pa, 'demo');
    assert.notDeepEqual(beta.chr, demo.chr, 'beta has the demo\'s chars');

    await ctrl(pa, 'o');
    await front(pb);
    await rollchar(pb);
    await saveas(pb, 'gamma');
    await front(pa);
    await pa.waitForFunction(() => Module.FS.analyzePath('/levels/gamma.map').exists, {polling: 50, timeout: 30000});
    await typed(pa, 'gamma');
    await key(pa, 'Return');
    await saveas(pa, 'check2');
    samefiles(await level(pa, 'check2'), await level(pb, 'gamma'), EXTENSIONS,
        'the level another page saved while the list showed');
    console.log('ok: Ctrl+O lists the levels another page saved, before and while the list shows');

    // 2. Ctrl+S under the level's name: the demo with its char 1 rolled.
    await fromlist(pa, 'demo');
    await rollchar(pa);
    let before = await saves(pa);
    await ctrl(pa, 's');
    await saved(pa, before);
    const resaved = await level(pa, 'demo');
    samefiles(resaved, {...demo, chr: beta.chr}, EXTENSIONS, 'the level Ctrl+S saved');
    samefiles(await storedlevel(pa, 'demo'), resaved, EXTENSIONS, 'the stored files of Ctrl+S');
    console.log('ok: Ctrl+S saves the level under its name and stores the same bytes');

    // 3. The browser never sees Ctrl+O or Ctrl+S. The keys pressed are noted
    // after the page's own listeners have run (not the keys the page hands on).
    await pa.evaluate(() => {
        window.kept = [];
        window.addEventListener('keydown', e => {
            if (e.isTrusted && e.ctrlKey && e.key.length === 1) window.kept.push(e.key + (e.defaultPrevented ? ' kept' : ' free'));
        });
    });
    await ctrl(pa, 'o');                  // on the screen: the list opens...
    await key(pa, 'Escape');
    await pa.focus('#download');          // ...and from a button of the page
    before = await saves(pa);
    await pa.keyboard.down('Control');
    await pa.keyboard.press('s');
    await pa.keyboard.up('Control');
    await saved(pa, before, 'Ctrl+S on a button of the page');
    assert.equal(await pa.evaluate(() => document.activeElement.id), 'screen', 'the keyboard after Ctrl+S on a button');
    await pa.focus('#zoom');
    await pa.keyboard.down('Control');
    await pa.keyboard.press('o');
    await pa.keyboard.up('Control');
    await settle(pa);
    await typed(pa, 'beta');              // the list took the keyboard
    await key(pa, 'Return');
    await saveas(pa, 'check3');
    samefiles(await level(pa, 'check3'), beta, EXTENSIONS, 'Ctrl+O from the size choice, then beta');
    assert.deepEqual(await pa.evaluate(() => window.kept), ['o kept', 's kept', 'o kept'],
        'keydowns of Ctrl+O and Ctrl+S');
    // Keydowns dispatched to the page outside the screen (on the screen they
    // would reach the editor as keys of their own): Ctrl+O opens the list,
    // Ctrl+S then does nothing there.
    const dispatched = await pa.evaluate(() => ['o', 's', 'O', 'S'].map(k => {
        const e = new KeyboardEvent('keydown', {key: k, ctrlKey: true, shiftKey: k !== k.toLowerCase(),
                                                bubbles: true, cancelable: true});
        document.body.dispatchEvent(e);
        return k + ' ' + e.defaultPrevented;
    }));
    assert.deepEqual(dispatched, ['o true', 's true', 'O true', 'S true'], 'dispatched keydowns');
    await settle(pa);
    await pa.waitForFunction(() => !document.getElementById('tileset').disabled, {polling: 50, timeout: 30000})
        .catch(() => assert.fail('a dispatched Ctrl+O never opened the level list'));
    await key(pa, 'Escape');
    console.log('ok: the keydowns of Ctrl+O and Ctrl+S are kept from the browser; on a button they reach the editor');

    // 4. The "New level" button: Y keeps the tile set, N clears all.
    await fromlist(pa, 'beta');
    for (const [answer, name] of [['y', 'kept'], ['n', 'cleared']]) {
        await pa.click('#newlevel');
        await settle(pa);
        assert.equal(await pa.evaluate(() => document.activeElement.id), 'screen', 'the keyboard after New level');
        await key(pa, answer);
        await saveas(pa, name);
        await fromlist(pa, 'beta');
    }
    const kept = await level(pa, 'kept'), cleared = await level(pa, 'cleared');
    samefiles(kept, beta, TILESET, 'New level, Y: the tile set');
    samefiles(kept, cleared, EXTENSIONS.filter(e => !TILESET.includes(e)), 'New level, Y and N: the rest');
    assert.notDeepEqual(cleared.chr, beta.chr, 'New level, N kept the chars');
    assert.notDeepEqual(cleared.map, beta.map, 'New level kept the map');
    console.log('ok: the New level button asks the question; Y keeps the chars and blocks, N clears all');

    // 5. The "Tile set" button, on the cleared level: only in the list.
    const disabled = () => pa.evaluate(() => document.getElementById('tileset').disabled);
    await fromlist(pa, 'cleared');
    assert.equal(await disabled(), true, 'Tile set outside the level list');
    await fromlist(pa, 'gamma', async () => {
        assert.equal(await disabled(), false, 'Tile set in the level list');
        await pa.click('#tileset');
        await settle(pa);
    });
    assert.equal(await disabled(), true, 'Tile set after the list closed');
    before = await saves(pa);
    await ctrl(pa, 's');
    await saved(pa, before);
    const took = await level(pa, 'cleared');
    samefiles(took, await level(pa, 'gamma'), TILESET, 'Tile set: the tile set');
    samefiles(took, cleared, EXTENSIONS.filter(e => !TILESET.includes(e)), 'Tile set: the rest of the level');
    console.log('ok: the Tile set button takes the listed level\'s tile set, only while the list shows');

    assert.deepEqual(problems, [], 'the pages reported problems');
    console.log('ok: no console errors');
});
