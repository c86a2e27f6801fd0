// Under node the program reads its WebAssembly file itself: Emscripten 3.1.6 would otherwise
// hand a file path to node's fetch(), which takes URLs only.
if (typeof process === 'object' && process.versions && process.versions.node) {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
}
