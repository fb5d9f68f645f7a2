// Keeps the site's files for a visit without the network. The network comes first, and
// whatever it answers replaces what was kept: a new version of the site is the one shown at
// the first visit online, and the one kept from then on.
"use strict";
importScripts("module.js");
const kept = "quorvex";
const site = ["./", "index.html", "module.js", quorvexModule, "quorvex.png", "quorvex-256.png",
              "quorvex-512.png", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kept).then((cache) => cache.addAll(site))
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
