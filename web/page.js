// The levelsmith page: starts the editor on the canvas, keeps its files in
// the browser's storage (levelstore.js) and moves files in and out.
//
// The editor works in /levels, whose files are stored one by one in
// IndexedDB. On the first visit the demo level and names.txt are copied
// there; after that the stored files win. The editor asks for its saved
// files to be stored after every save (Module.ruxsync); uploads are stored
// at once. Leaving the page while the editor holds unsaved changes, or
// before saved files are stored, asks the browser's question first.
//
// The editor's level list (Ctrl+O) lists that folder as it is when the list
// opens; files another tab saves or the user uploads while it shows are
// listed at once. Ctrl+N and Ctrl+T stay the browser's in a normal tab: the
// buttons "New level" and "Tile set" hand the editor those keys.
//
// Key p of the editor hands the page the level picture's colour numbers;
// the page writes them as a PNG and downloads it. After the first visit a
// service worker (sw.js) keeps the page's files, so it starts offline too.
'use strict';

(function () {
    const LEVELDIR = '/levels';
    const LEVELEXT = LEVELFILE_EXTENSIONS;     // levelfiles.js, from the level file table
    const SAMPLEFILES = ['names.txt'].concat(LEVELEXT.map(e => 'demo' + e));
    const MAXUPLOAD = 1 << 20;      // far more than any level file
    const MAXNAME = 79;             // what the editor's name field holds

    const $ = id => document.getElementById(id);
    const canvas = $('screen'), stage = $('stage'), levels = $('levels');
    const say = text => { $('status').textContent = text; };

    // -------------------------------------------------------------------------
    // Storage
    // -------------------------------------------------------------------------
    // The demo files are fetched while the program itself loads.
    const samples = Promise.all(SAMPLEFILES.map(name =>
        fetch('sample/' + name).then(r => {
            if (!r.ok) throw new Error('sample/' + name + ': ' + r.status);
            return r.arrayBuffer();
        }).then(b => [name, new Uint8Array(b)])));
    samples.catch(() => {});   // reported where they are used

    const fs = () => Module.FS;
    const exists = path => fs().analyzePath(path).exists;

    let storagewarning = '';

    function startstorage() {
        Module.addRunDependency('levels');
        levelstore.onchange = otherssaved;
        levelstore.start(fs(), LEVELDIR).then(async problem => {
            if (problem) {
                storagewarning = 'This browser does not let the page keep files (' + problem +
                    '): saves last until the page is closed.';
                say(storagewarning);
            }
            try {
                for (const [name, bytes] of await samples) {
                    if (exists(LEVELDIR + '/' + name)) continue;
                    if (problem) levelstore.writeinmemory(name, bytes);
                    else fs().writeFile(LEVELDIR + '/' + name, bytes);
                }
                if (!problem) await levelstore.flush();
            } catch (e) {
                storagewarning = 'The demo level could not be fetched (' + e.message + ').';
                say(storagewarning);
            }
            fs().chdir(LEVELDIR);
            listlevels();
            Module.removeRunDependency('levels');
        });
    }

    // The editor has saved: store the files, show the level in the list.
    function saved(done) {
        levelstore.flush().then(result => {
            say(result.error ? 'Storing the saved files in the browser failed: ' + result.error
                             : 'Saved; the files stay in this browser.');
            listlevels(true);
            done();
        });
    }

    // The editor's level list, when it shows, reads the folder again.
    function folderchanged() {
        if (editorrunning && typeof Module._editorfolderchanged === 'function') {
            Module._editorfolderchanged();
            if (Module.ruxwake) Module.ruxwake();
        }
    }

    // Another tab of the page stored or deleted these files.
    function otherssaved(names) {
        listlevels();
        folderchanged();
        const shown = names.length > 8 ? names.slice(0, 8).concat('and ' + (names.length - 8) + ' more') : names;
        say('Another tab of this page saved ' + shown.join(', ') + '.');
    }

    // Base names of the levels in storage; newest picks the latest saved one.
    function listlevels(newest) {
        const bases = new Map();
        for (const [name, time] of levelstore.files()) {
            const ext = name.slice(-4).toLowerCase();
            if (name.length <= 4 || !LEVELEXT.includes(ext)) continue;
            const base = name.slice(0, -4);
            bases.set(base, Math.max(bases.get(base) || 0, time));
        }
        let pick = levels.value;
        if (newest || !bases.has(pick)) {
            let best = -1;
            for (const [base, time] of bases) if (time > best) { best = time; pick = base; }
        }
        levels.replaceChildren(...[...bases.keys()].sort().map(base => new Option(base, base, false, base === pick)));
    }

    // -------------------------------------------------------------------------
    // Upload and download
    // -------------------------------------------------------------------------
    function safename(name) {
        return name.length >= 1 && name.length <= MAXNAME && name !== '.' && name !== '..' &&
            /^[\x20-\x7e]+$/.test(name) && !/[\/\\]/.test(name);
    }

    async function upload(files) {
        const taken = [], refused = [];
        for (const file of files) {
            if (!safename(file.name) || file.size > MAXUPLOAD) {
                refused.push(file.name);
                continue;
            }
            fs().writeFile(LEVELDIR + '/' + file.name, new Uint8Array(await file.arrayBuffer()));
            taken.push(file.name);
        }
        const err = taken.length ? (await levelstore.flush()).error : null;
        listlevels();
        if (taken.length) folderchanged();
        let text = taken.length ? 'Stored ' + taken.join(', ') + '.' : '';
        if (err) text += ' Storing them in the browser failed: ' + err + '.';
        if (taken.includes('names.txt')) text += ' The editor reads names.txt when it starts: reload the page.';
        else if (taken.length) text += ' Load them in the editor (F9 loads a whole level).';
        if (refused.length) text += ' Refused (name or size): ' + refused.join(', ') + '.';
        say(text.trim());
    }

    // -------------------------------------------------------------------------
    // Files out: zip archives and PNG pictures
    // -------------------------------------------------------------------------
    const crctable = (() => {
        const t = new Uint32Array(256);
        for (let n = 0; n < 256; n++) {
            let c = n;
            for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
            t[n] = c >>> 0;
        }
        return t;
    })();
    function crc32(bytes) {
        let c = 0xffffffff;
        for (const b of bytes) c = crctable[(c ^ b) & 255] ^ (c >>> 8);
        return (c ^ 0xffffffff) >>> 0;
    }

    // A zip archive of stored (uncompressed) files: [{name, bytes}].
    function makezip(files) {
        const enc = new TextEncoder(), parts = [], central = [];
        const now = new Date();
        const time = (now.getHours() << 11) | (now.getMinutes() << 5) | (now.getSeconds() >> 1);
        const date = ((now.getFullYear() - 1980) << 9) | ((now.getMonth() + 1) << 5) | now.getDate();
        let offset = 0;
        for (const f of files) {
            const name = enc.encode(f.name), crc = crc32(f.bytes), size = f.bytes.length;
            const local = new DataView(new ArrayBuffer(30));
            local.setUint32(0, 0x04034b50, true);
            local.setUint16(4, 10, true);           // version needed: 1.0
            local.setUint16(10, time, true);
            local.setUint16(12, date, true);
            local.setUint32(14, crc, true);
            local.setUint32(18, size, true);
            local.setUint32(22, size, true);
            local.setUint16(26, name.length, true);
            const dir = new DataView(new ArrayBuffer(46));
            dir.setUint32(0, 0x02014b50, true);
            dir.setUint16(4, 10, true);
            dir.setUint16(6, 10, true);
            dir.setUint16(12, time, true);
            dir.setUint16(14, date, true);
            dir.setUint32(16, crc, true);
            dir.setUint32(20, size, true);
            dir.setUint32(24, size, true);
            dir.setUint16(28, name.length, true);
            dir.setUint32(42, offset, true);
            parts.push(local, name, f.bytes);
            central.push(dir, name);
            offset += 30 + name.length + size;
        }
        const dirsize = central.reduce((n, p) => n + p.byteLength, 0);
        const end = new DataView(new ArrayBuffer(22));
        end.setUint32(0, 0x06054b50, true);
        end.setUint16(8, files.length, true);
        end.setUint16(10, files.length, true);
        end.setUint32(12, dirsize, true);
        end.setUint32(16, offset, true);
        return new Blob([...parts, ...central, end], {type: 'application/zip'});
    }

    // An 8-bit indexed PNG: width x height colour numbers, row after row, and
    // the palette as red, green, blue bytes. The rows (each after filter
    // byte 0) are deflated by the browser into one zlib stream.
    async function makepng(width, height, pixels, palette) {
        const raw = new Uint8Array((width + 1) * height);
        for (let y = 0; y < height; y++) raw.set(pixels.subarray(y * width, (y + 1) * width), y * (width + 1) + 1);
        const deflated = new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'));
        const zdata = new Uint8Array(await new Response(deflated).arrayBuffer());
        const chunk = (type, data) => {
            const c = new Uint8Array(12 + data.length), v = new DataView(c.buffer);
            v.setUint32(0, data.length);
            for (let i = 0; i < 4; i++) c[4 + i] = type.charCodeAt(i);
            c.set(data, 8);
            v.setUint32(8 + data.length, crc32(c.subarray(4, 8 + data.length)));
            return c;
        };
        const header = new Uint8Array(13), h = new DataView(header.buffer);
        h.setUint32(0, width);
        h.setUint32(4, height);
        header[8] = 8;      // bits a pixel
        header[9] = 3;      // colour type: palette
        return new Blob([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                         chunk('PLTE', palette), chunk('IDAT', zdata), chunk('IEND', new Uint8Array(0))],
                        {type: 'image/png'});
    }

    // Hands a file to the browser's downloads.
    function savefile(blob, name) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    // Key p: the editor's level picture (Module.ruxpicture). The colour
    // numbers live in the editor's memory: copied before the call returns.
    function picture(name, width, height, pixels, palette) {
        const file = name.slice(name.lastIndexOf('/') + 1);
        if (typeof CompressionStream !== 'function') {
            say('This browser cannot write ' + file + ' (no CompressionStream).');
            return false;
        }
        makepng(width, height, pixels.slice(), palette.slice()).then(png => {
            savefile(png, file);
            say('Downloading ' + file + ', the picture of the level.');
        }, e => say(file + ' could not be made: ' + e.message));
        return true;
    }

    function download() {
        const base = levels.value;
        if (!base) {
            say('No level saved yet: save one with F10 first.');
            return;
        }
        const files = LEVELEXT.filter(e => exists(LEVELDIR + '/' + base + e))
            .map(e => ({name: base + e, bytes: fs().readFile(LEVELDIR + '/' + base + e)}));
        savefile(makezip(files), base + '.zip');
        say(files.length === 8 ? 'Downloading ' + base + '.zip.'
                               : 'Downloading ' + base + '.zip with the ' + files.length + ' of its eight files that exist.');
    }

    // -------------------------------------------------------------------------
    // Keyboard, mouse and page controls
    // -------------------------------------------------------------------------
    // Every key goes to the editor and none to the browser (Tab, F1-F10,
    // cursor keys, space), except F11 and F12, which the editor does not use.
    // Held back this way the browser sends no keypress, so the character is
    // taken from the key itself.
    const browserkeys = ['F11', 'F12'];
    canvas.addEventListener('keydown', e => {
        let code = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
        if (e.ctrlKey && /^[a-z]$/i.test(e.key)) code &= 31;
        e.keypressCharCode = code;
        if (!browserkeys.includes(e.key)) e.preventDefault();
    });
    canvas.addEventListener('keyup', e => { if (!browserkeys.includes(e.key)) e.preventDefault(); });
    canvas.addEventListener('contextmenu', e => e.preventDefault());

    // A key pressed with Ctrl, handed to the editor as if typed on the screen:
    // Ctrl down, the key down and up, Ctrl up, through the editor's own
    // key path (the same listeners as real keys).
    function sendkey(type, key, code, keyCode, ctrlKey) {
        const e = new KeyboardEvent(type, {key, code, ctrlKey, bubbles: true, cancelable: true});
        Object.defineProperty(e, 'keyCode', {value: keyCode});
        Object.defineProperty(e, 'which', {value: keyCode});
        canvas.dispatchEvent(e);
    }
    function ctrlkey(letter) {
        const upper = letter.toUpperCase(), keyCode = upper.charCodeAt(0);
        sendkey('keydown', 'Control', 'ControlLeft', 17, true);
        sendkey('keydown', letter, 'Key' + upper, keyCode, true);
        sendkey('keyup', letter, 'Key' + upper, keyCode, true);
        sendkey('keyup', 'Control', 'ControlLeft', 17, false);
    }

    // The letter of a key pressed with Ctrl; where the keyboard's layout has
    // no Latin letters, the letter the key's position stands for.
    const letterof = e => (/^[a-z]$/i.test(e.key) ? e.key.toLowerCase()
        : e.keyCode >= 65 && e.keyCode <= 90 ? String.fromCharCode(e.keyCode + 32) : '');

    // Ctrl+O and Ctrl+S are the editor's anywhere on the page: the browser's
    // open and save dialogs never show (nor with Shift, or Cmd on a Mac).
    // Pressed while a control of the page has the keyboard, they go to the
    // editor, which takes the keyboard back. (Ctrl+N, Ctrl+T and Ctrl+W never
    // reach a page in a normal tab.)
    window.addEventListener('keydown', e => {
        const letter = letterof(e);
        if (!(e.ctrlKey || e.metaKey) || e.altKey || (letter !== 'o' && letter !== 's')) return;
        e.preventDefault();
        if (e.target === canvas || !e.ctrlKey || e.metaKey || e.shiftKey) return;
        ctrlkey(letter);
        canvas.focus({preventScroll: true});
    });
    canvas.addEventListener('mousedown', () => canvas.focus());

    // Once a page control has done its work, the keyboard is the editor's
    // again: Space or Return must reach the editor, not press the last
    // button once more. A list keeps the keyboard while it is open.
    const backtoeditor = () => canvas.focus({preventScroll: true});
    const controls = $('controls');
    controls.addEventListener('click', e => { if (e.target.closest('button')) backtoeditor(); });
    controls.addEventListener('change', e => { if (e.target.tagName === 'SELECT') backtoeditor(); });

    const zoom = $('zoom');
    zoom.addEventListener('change', () => { stage.className = 'zoom' + zoom.value; });
    $('fullscreen').addEventListener('click', () => {
        (stage.requestFullscreen ? stage.requestFullscreen() : Promise.reject(new Error('not offered')))
            .then(() => {
                backtoeditor();
                // Where the browser allows it, Escape stays the editor's in
                // full screen (holding it leaves full screen).
                // So do Ctrl+N and Ctrl+T, which the page cannot have in a tab.
                if (navigator.keyboard && navigator.keyboard.lock)
                    navigator.keyboard.lock(['Escape', 'KeyN', 'KeyT']).catch(() => {});
            }, e => say('Full screen is not available here (' + e.message + ').'));
    });
    $('upload').addEventListener('change', e => {
        upload([...e.target.files]).finally(() => { e.target.value = ''; backtoeditor(); });
    });
    $('upload').addEventListener('cancel', backtoeditor);
    $('download').addEventListener('click', download);
    $('newlevel').addEventListener('click', () => ctrlkey('n'));
    // Takes the tile set of the level highlighted in the editor's level list;
    // the editor says when the list shows and when it closes.
    const tileset = $('tileset');
    tileset.addEventListener('click', () => { if (!tileset.disabled) ctrlkey('t'); });
    const showinglist = showing => { tileset.disabled = !showing; };
    $('restart').addEventListener('click', () => location.reload());
    window.addEventListener('error', e => say('The editor stopped: ' + e.message));

    // -------------------------------------------------------------------------
    // Leaving the page
    // -------------------------------------------------------------------------
    // Closing, reloading or leaving the page asks the browser's own question
    // while work would be lost: the editor's level has unsaved changes, or
    // saved files are not in storage yet. Otherwise it asks nothing.
    let editorrunning = false;

    // The editor's own unsaved mark. Called directly rather than through
    // ccall: while the editor waits for its next frame, ccall would take the
    // call for an asynchronous one and answer with a promise.
    function editorunsaved() {
        if (!editorrunning || typeof Module._editorunsaved !== 'function') return false;
        try {
            return Module._editorunsaved() !== 0;
        } catch (e) {
            return false;   // the editor has stopped
        }
    }

    window.addEventListener('beforeunload', e => {
        if (!editorunsaved() && !levelstore.unstored()) return;
        e.preventDefault();
        e.returnValue = '';
    });
    // Whatever is still unstored gets its chance while the page goes.
    window.addEventListener('pagehide', () => { levelstore.flush(); });

    // -------------------------------------------------------------------------
    // The program
    // -------------------------------------------------------------------------
    window.Module = Object.assign(window.Module || {}, {
        canvas,
        keyboardListeningElement: canvas,
        preRun: [startstorage],
        ruxsync: saved,
        ruxpicture: picture,
        ruxlevellist: showinglist,
        onRuntimeInitialized() {
            editorrunning = true;
            say(storagewarning || 'Ready. F9 and the name demo load the demo level.');
            canvas.focus();
        },
        onExit() {
            editorrunning = false;
            showinglist(false);
            $('newlevel').disabled = true;
            say('The editor has ended. Your saved files stay in this browser.');
            $('restart').hidden = false;
        },
        print: text => console.log(text),
        printErr: text => console.warn(text),
    });

    // -------------------------------------------------------------------------
    // Offline
    // -------------------------------------------------------------------------
    // The service worker keeps every file of the page once it has loaded; a
    // newer build replaces them all at once and is used from the next load.
    if ('serviceWorker' in navigator && window.isSecureContext) {
        window.addEventListener('load', () => {
            const hadone = !!navigator.serviceWorker.controller;
            navigator.serviceWorker.addEventListener('controllerchange', () => {
                if (hadone) say('A newer version of the page is stored: it starts with the next load.');
            });
            navigator.serviceWorker.register('sw.js').catch(e => console.warn('No offline copy: ' + e.message));
        });
    }
})();
