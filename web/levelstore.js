// The page's folder of level files and its copy in the browser's storage.
//
// The editor works in an in-memory folder. Every file of that folder is kept
// as a record of its own in IndexedDB: the database is named after the
// folder, its store FILE_DATA holds {timestamp, mode, contents} under the
// file's path (the layout the page has always stored, so earlier saves are
// found).
//
// What reaches storage: writes, renames and deletions in the folder are noted
// as they happen, and flush() stores the noted files under the names they
// have at that moment. The editor's safe save writes temporary files and
// renames them over the old ones before it asks for a flush, so only the
// final names are stored; a temporary file that is gone by then never is. A
// flush is one transaction that puts only the files whose bytes differ from
// their stored record and deletes only a stored file this tab itself
// removed, and only when no other tab has rewritten it since.
//
// Several tabs: each stores only its own changes, so none undoes another's.
// A tab that stored files tells the others (BroadcastChannel); they, and a
// tab coming back into view, read every record that changed since they last
// looked into their own folder, so that the editor's loads find the files
// as stored. Only files in the folder itself are stored, never subfolders.
'use strict';

window.levelstore = (function () {
    const DBVERSION = 21;
    const STORE = 'FILE_DATA';
    const CHANNEL = 'levelsmith-files';
    // A safe save's temporary file: "." + final name + "." + six characters.
    // Earlier versions of the page could leave such files in storage.
    const TEMPNAME = /^\..+\.[A-Za-z0-9]{6}$/;

    let FS = null, MEMFS = null, folder = '', root = null;
    let db = null, channel = null;
    const known = new Map();    // stored file name -> time of its record as this tab last saw it
    const dirty = new Set();    // file nodes written or renamed since they were last stored
    const removed = new Set();  // stored names this tab deleted or renamed away
    let quiet = false;          // writing records into the folder: no change of this tab
    let queue = Promise.resolve();

    const recordtime = record => (record && record.timestamp instanceof Date ? record.timestamp.getTime() : -1);
    const keyof = name => folder + '/' + name;
    // The name of a file of the folder itself from its key; null otherwise.
    function nameof(key) {
        if (typeof key !== 'string' || !key.startsWith(folder + '/')) return null;
        const name = key.slice(folder.length + 1);
        return name && !name.includes('/') ? name : null;
    }
    const linked = node => node.parent === root && root.contents[node.name] === node;

    // The bytes of a file or record as unsigned bytes: the editor's writes
    // leave files holding signed views of its memory.
    const bytesof = view => new Uint8Array(view.buffer, view.byteOffset, view.byteLength);

    function samebytes(a, b) {
        if (a.length !== b.length) return false;
        for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
        return true;
    }

    // Storage work runs one piece after the other, never overlapping.
    function inturn(work) {
        const done = queue.then(work);
        queue = done.catch(() => {});
        return done;
    }

    // -------------------------------------------------------------------------
    // The folder: an in-memory file system that notes every change
    // -------------------------------------------------------------------------
    function changed(node) {
        if (quiet) return;
        node.levelchanges = (node.levelchanges || 0) + 1;
        dirty.add(node);
    }

    function left(parent, name) {
        if (!quiet && parent === root && known.has(name)) removed.add(name);
    }

    let dirops = null, fileops = null, filestreamops = null;

    function adopt(node) {
        if (FS.isDir(node.mode)) {
            node.node_ops = dirops;
        } else if (FS.isFile(node.mode)) {
            node.node_ops = fileops;
            node.stream_ops = filestreamops;
        }
        return node;
    }

    function makeops() {
        const dir = MEMFS.ops_table.dir.node, file = MEMFS.ops_table.file;
        dirops = Object.assign({}, dir, {
            mknod(parent, name, mode, dev) {
                return adopt(dir.mknod(parent, name, mode, dev));
            },
            rename(node, newparent, newname) {
                const oldparent = node.parent, oldname = node.name;
                const replaced = newparent.contents[newname];
                dir.rename(node, newparent, newname);
                if (replaced) dirty.delete(replaced);
                left(oldparent, oldname);
                if (FS.isFile(node.mode)) changed(node);
            },
            unlink(parent, name) {
                const node = parent.contents[name];
                dir.unlink(parent, name);
                if (node) dirty.delete(node);
                left(parent, name);
            },
        });
        fileops = Object.assign({}, file.node, {
            setattr(node, attr) {
                file.node.setattr(node, attr);
                if (attr.size !== undefined) changed(node);
            },
        });
        filestreamops = Object.assign({}, file.stream, {
            write(stream, buffer, offset, length, position, canOwn) {
                const n = file.stream.write(stream, buffer, offset, length, position, canOwn);
                if (n) changed(stream.node);
                return n;
            },
        });
    }

    const LEVELFS = {
        mount(mount) {
            const node = MEMFS.mount(mount);
            makeops();
            node.node_ops = dirops;
            return node;
        },
    };

    // -------------------------------------------------------------------------
    // Storage
    // -------------------------------------------------------------------------
    function opendb() {
        return new Promise((resolve, reject) => {
            let request;
            try {
                request = indexedDB.open(folder, DBVERSION);
            } catch (e) {
                reject(e);
                return;
            }
            request.onupgradeneeded = () => {
                const store = request.result.objectStoreNames.contains(STORE)
                    ? request.transaction.objectStore(STORE) : request.result.createObjectStore(STORE);
                if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
            };
            request.onsuccess = () => {
                const opened = request.result;
                opened.onversionchange = () => opened.close();
                resolve(opened);
            };
            request.onerror = () => reject(request.error);
            request.onblocked = () => reject(new Error('the storage is held by another version of the page'));
        });
    }

    // Records changed since this tab last saw them: {records: [[name, record]],
    // seen: every stored name, temps: keys of leftover temporary files}.
    function readchanges() {
        return new Promise((resolve, reject) => {
            const tx = db.transaction([STORE], 'readonly'), store = tx.objectStore(STORE);
            const records = [], seen = new Set(), temps = [];
            store.index('timestamp').openKeyCursor().onsuccess = e => {
                const cursor = e.target.result;
                if (!cursor) return;
                const key = cursor.primaryKey, name = nameof(key);
                if (name !== null && TEMPNAME.test(name)) {
                    temps.push(key);
                } else if (name !== null) {
                    seen.add(name);
                    if (known.get(name) !== cursor.key.getTime())
                        store.get(key).onsuccess = r => records.push([name, r.target.result]);
                }
                cursor.continue();
            };
            tx.oncomplete = () => resolve({records, seen, temps});
            tx.onabort = () => reject(tx.error || new Error('reading the storage failed'));
        });
    }

    // Brings the folder up to the stored records; a file this tab has written
    // and not stored yet keeps its own bytes. Returns the names it changed.
    function apply({records, seen}) {
        const names = [];
        quiet = true;
        try {
            for (const [name, record] of records) {
                const node = root.contents[name];
                if (node && (dirty.has(node) || !FS.isFile(node.mode))) continue;
                if (!record || !FS.isFile(record.mode) || !ArrayBuffer.isView(record.contents)) continue;
                const time = recordtime(record);
                FS.writeFile(keyof(name), bytesof(record.contents));
                FS.utime(keyof(name), time, time);
                known.set(name, time);
                names.push(name);
            }
            // Deleted from storage by another tab.
            for (const name of [...known.keys()]) {
                if (seen.has(name)) continue;
                known.delete(name);
                const node = root.contents[name];
                if (node && FS.isFile(node.mode) && !dirty.has(node)) {
                    FS.unlink(keyof(name));
                    names.push(name);
                }
            }
        } finally {
            quiet = false;
        }
        return names;
    }

    function droptemps(keys) {
        if (!keys.length) return;
        const store = db.transaction([STORE], 'readwrite').objectStore(STORE);
        for (const key of keys) store.delete(key);
    }

    // Stores the noted changes: {written: [names], deleted: [names]}, with
    // error set when the storage refused (the changes stay noted then).
    function storechanges() {
        const files = [];
        for (const node of dirty) {
            if (!linked(node) || !FS.isFile(node.mode)) {
                dirty.delete(node);
                continue;
            }
            files.push({node, name: node.name, changes: node.levelchanges, mode: node.mode,
                        bytes: bytesof(MEMFS.getFileDataAsTypedArray(node)).slice()});
        }
        const deletes = [...removed].filter(name => !root.contents[name]);
        for (const name of removed) if (root.contents[name]) removed.delete(name);
        if (!files.length && !deletes.length) return Promise.resolve({written: [], deleted: []});
        if (!db) return Promise.resolve({written: [], deleted: [], error: 'the browser gives the page no storage'});
        return new Promise(resolve => {
            const written = [], deleted = [], times = new Map();
            let tx;
            try {
                tx = db.transaction([STORE], 'readwrite');
            } catch (e) {
                resolve({written: [], deleted: [], error: e.message});
                return;
            }
            const store = tx.objectStore(STORE);
            for (const f of files) {
                store.get(keyof(f.name)).onsuccess = e => {
                    const old = e.target.result;
                    if (old && ArrayBuffer.isView(old.contents) && samebytes(bytesof(old.contents), f.bytes)) {
                        times.set(f.name, recordtime(old));
                        return;
                    }
                    // Later than the record it replaces, so every tab sees the change.
                    const time = Math.max(Date.now(), recordtime(old) + 1);
                    store.put({timestamp: new Date(time), mode: f.mode, contents: f.bytes}, keyof(f.name));
                    times.set(f.name, time);
                    written.push(f.name);
                };
            }
            for (const name of deletes) {
                store.get(keyof(name)).onsuccess = e => {
                    if (recordtime(e.target.result) !== known.get(name)) return;   // rewritten elsewhere
                    store.delete(keyof(name));
                    deleted.push(name);
                };
            }
            tx.oncomplete = () => {
                for (const f of files) if (f.node.levelchanges === f.changes) dirty.delete(f.node);
                for (const name of deletes) {
                    removed.delete(name);
                    known.delete(name);
                }
                for (const [name, time] of times) known.set(name, time);
                if (channel && (written.length || deleted.length)) channel.postMessage({written, deleted});
                resolve({written, deleted});
            };
            tx.onabort = () => {
                const e = tx.error;
                resolve({written: [], deleted: [], error: e ? e.name + ': ' + e.message : 'the storage refused the files'});
            };
        });
    }

    // What other tabs stored, brought into the folder; tells the page.
    function refresh() {
        if (!db) return Promise.resolve();
        return inturn(async () => {
            const names = apply(await readchanges());
            if (names.length && api.onchange) api.onchange(names);
        }).catch(() => {});
    }

    // -------------------------------------------------------------------------
    // The page's side
    // -------------------------------------------------------------------------
    const api = {
        // Called with the names of files another tab stored or deleted.
        onchange: null,

        // Mounts the folder at path and fills it with the stored files.
        // Resolves to null, or to the reason why nothing can be stored.
        async start(fs, path) {
            FS = fs;
            MEMFS = FS.filesystems.MEMFS;
            folder = path;
            FS.mkdir(folder);
            FS.mount(LEVELFS, {}, folder);
            root = FS.lookupPath(folder).node;
            try {
                db = await opendb();
                const found = await readchanges();
                apply(found);
                droptemps(found.temps);
            } catch (e) {
                db = null;
                return e && e.message ? e.message : String(e);
            }
            if (typeof BroadcastChannel === 'function') {
                channel = new BroadcastChannel(CHANNEL);
                channel.onmessage = refresh;
            }
            document.addEventListener('visibilitychange', () => {
                if (document.visibilityState === 'visible') refresh();
            });
            return null;
        },

        // Stores what changed in the folder since the last flush.
        flush() {
            return inturn(storechanges);
        },

        // True while a file written in the folder is not in storage yet.
        unstored() {
            for (const node of dirty) if (linked(node)) return true;
            for (const name of removed) if (!root.contents[name]) return true;
            return false;
        },

        // [name, time last written] of every file in the folder.
        files() {
            const list = [];
            for (const name in root.contents) {
                const node = root.contents[name];
                if (FS.isFile(node.mode)) list.push([name, node.timestamp]);
            }
            return list;
        },

        // Writes a file into the folder that is not to be stored (the page
        // uses it when the browser gives it no storage).
        writeinmemory(name, bytes) {
            quiet = true;
            try {
                FS.writeFile(keyof(name), bytes);
            } finally {
                quiet = false;
            }
        },
    };
    return api;
})();
