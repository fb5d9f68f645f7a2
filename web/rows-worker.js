// Computes the picture's rows for the page, from the top, and posts each as it ends: with
// the module that the page compiled, in an instance of its own, through the entry that the
// program named by its place in the module's table (src/WorkerRows.cpp). The rows need
// nothing of the page: whatever else the module imports is there only to fail loudly.
"use strict";
self.onmessage = ({ data: { module, entry, width, height } }) => {
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== "function")
      throw new Error(`the module imports a ${kind}, which a worker does not have`);
    (imports[from] ??= {})[name] = () => {
      throw new Error(`the rows called ${from}.${name}, which is the page's`);
    };
  }
  WebAssembly.instantiate(module, imports).then((instance) => {
    const exported = Object.values(instance.exports);
    const memory = exported.find((value) => value instanceof WebAssembly.Memory);
    const row = exported.find((value) => value instanceof WebAssembly.Table).get(entry);
    for (let y = 0; y < height; ++y) {
      const colors = new Uint8Array(memory.buffer, row(y), width * 4).slice();
      self.postMessage({ y, colors }, [colors.buffer]);
    }
  }).catch((error) => self.postMessage({ failed: String(error) }));
};
