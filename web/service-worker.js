// Keeps the site's files for a visit without the network. The network comes first, and
// whatever it answers replaces what was kept: a new version of the site is the one shown at
// the first visit online, and the one kept from then on. What the first visit fetched, the
// page has kept already, in the cache that it names in this script's address; the worker
// fetches nothing of its own.
"use strict";
const cacheName = new URL(location).searchParams.get("cache");

self.addEventListener("install", () => self.skipWaiting());

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin)
    return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true })
                 .then((response) => response ?? Response.error())));
});
