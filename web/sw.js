// The service worker: the game's files of one build, kept in a cache of that build's own, so a
// second visit plays with no network. A new build (a new sw.js) fills a cache of its own beside
// the old one and waits; the page offers the restart, and only then does the new build take over
// and the old cache go. Files of the same name are the same content (their names carry its
// hash), so one the old build already had is taken from its cache, not downloaded again.
'use strict';
const VERSION = @VERSION@;
const FILES = @FILES@;
const CACHE = 'spindrel-' + VERSION;
const PREFIX = 'spindrel-';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    for (const name of FILES) {
      if (name !== 'index.html') {
        const kept = await caches.match(name);
        if (kept) { await cache.put(name, kept); continue; }
      }
      // The page's address is fetched past the browser's cache; the others have their hash.
      const response = await fetch(name, { cache: name === 'index.html' ? 'no-cache' : 'default' });
      if (!response.ok) throw new Error(name + ': ' + response.status);
      if (name === 'index.html') {
        // The host may hold a newer build than this worker: never keep a page of another one.
        const text = await response.clone().text();
        if (!text.includes('"version": "' + VERSION + '"')) throw new Error('index.html is of another build');
      }
      await cache.put(name, response);
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const path = url.pathname.slice(scope.pathname.length);
  let name = null;
  if (request.mode === 'navigate' && (path === '' || path === 'index.html')) name = 'index.html';
  else if (FILES.includes(path) && !url.search) name = path;
  if (!name) return;  // anything else (a scenario file of a test) goes to the network
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(name)) || fetch(request);
  })());
});
