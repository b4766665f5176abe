// The levelsmith page's service worker: keeps every file of the page so
// that it starts without a network after the first visit.
//
// The build writes VERSION (from the contents of the files) and FILES into
// the copy beside the page. A new build is thus a new worker: it stores all
// of its files in a cache of its own, takes over at once and drops the
// caches of earlier builds. Until then the old files serve, all of one
// build. The page's files come from the cache first; anything else goes to
// the network as usual.
'use strict';

const VERSION = '@VERSION@';
const FILES = @FILES@;
const PREFIX = 'levelsmith-';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', event => {
    event.waitUntil((async () => {
        const cache = await caches.open(CACHE);
        // Asked afresh: a copy in the browser's HTTP cache may be older.
        await cache.addAll(FILES.map(f => new Request(f, {cache: 'no-cache'})));
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', event => {
    event.waitUntil((async () => {
        for (const name of await caches.keys())
            if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
        await self.clients.claim();
    })());
});

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith((async () => {
        const cache = await caches.open(CACHE);
        const hit = await cache.match(request, {ignoreSearch: true});
        return hit || fetch(request);
    })());
});
