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

// A start asks the version in charge which it is, and a waiting version to take over, which it does
// only when no other window of the site is open: one may be playing, and its game keeps the version it
// started on. The answer says which it is.
self.addEventListener("message", (event) => {
  if (!event.ports[0]) return;
  if (event.data === "version") event.ports[0].postMessage(VERSION);
  if (event.data !== "take-over") return;
  event.waitUntil((async () => {
    const windows = await self.clients.matchAll({ type: "window", includeUncontrolled: true });
    const alone = windows.every((client) => client.id === event.source.id);
    // Not waited on: the activation it leads to has no part in this event.
    if (alone) self.skipWaiting();
    event.ports[0].postMessage(alone ? "taking-over" : "later");
  })());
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
