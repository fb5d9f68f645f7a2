// Keeps the site's files for a visit without the network. The network comes first, and
// whatever it answers replaces what was kept: a new version of the site is the one shown at
// the first visit online, and the one kept from then on.
"use strict";
importScripts("module.js");
const kept = "quorvex";
// What a visit without the network needs: the program that this browser runs, not the other.
// The page registers the worker once the program has arrived, so it is taken from the
// browser's cache. The larger icons are kept once a browser asks for them.
const site = ["./", "module.js", quorvexModule, quorvexWasm, "quorvex.png", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  const fromTheCache = site.map((file) => new Request(file, { cache: "force-cache" }));
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(fromTheCache))
                      .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin)
    return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(kept).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true })
                 .then((response) => response ?? Response.error())));
});
