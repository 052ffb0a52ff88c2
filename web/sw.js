// Keeps the whole site in a cache of its own version, so the game starts with no network after its
// first visit. tools/web writes the version (a hash of the site's files) and the file list below. A new
// version installs beside the running one and waits: the page hands over to it only at a start.
"use strict";

const VERSION = "@VERSION@";
const FILES = [@FILES@];
const CACHE = "fieldhop-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })))));
});

self.addEventListener("activate", (event) => {
  // The page waits to be taken over before anything else, so that comes first; the old caches go after.
  event.waitUntil((async () => {
    await self.clients.claim();
    for (const name of await caches.keys()) {
      if (name.startsWith("fieldhop-") && name !== CACHE) await caches.delete(name);
    }
  })());
});

self.addEventListener("message", (event) => {
  if (event.data === "take-over") self.skipWaiting();
});

// Every file from this version's cache, whatever the query string (it carries the game's flags); what
// is not in it, from the network.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const url = new URL(event.request.url);
    const path = url.pathname.endsWith("/") ? url.pathname + "index.html" : url.pathname;
    const hit = await cache.match(new URL(path, url), { ignoreSearch: true });
    return hit || fetch(event.request);
  })());
});
