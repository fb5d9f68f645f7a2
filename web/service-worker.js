// Keeps the site's files for a visit without the network. The network comes first, and
// whatever it answers replaces what was kept: a new version of the site is the one shown at
// the first visit online, and the one kept from then on.
"use strict";
importScripts("module.js");
// What a visit without the network needs: the program that this browser runs, not the other.
// The page registers the worker once it has kept the program that it fetched; the rest is
// taken from the browser's cache where it has them. The larger icons are kept once a browser
// asks for them.
const site = ["./", "module.js", quorvexModule, quorvexWasm, "quorvex.png", "manifest.webmanifest"];

self.addEventListener("install", (event) => {
  const keepTheRest = async (cache) => {
    const kept = await Promise.all(site.map((file) => cache.match(file)));
    const rest = site.filter((file, i) => kept[i] === undefined);
    await cache.addAll(rest.map((file) => new Request(file, { cache: "force-cache" })));
  };
  event.waitUntil(caches.open(quorvexCache).then(keepTheRest).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin)
    return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(quorvexCache).then((cache) => cache.put(request, copy)));
    }
    return response;
  }, () => caches.match(request, { ignoreSearch: true })
                 .then((response) => response ?? Response.error())));
});
