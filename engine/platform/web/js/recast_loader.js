// Loads npm's WebAssembly build of Recast/Detour (a module of its own, beside this file) before
// the game's main() runs; navigation calls reach it through SpRecast (recast_bridge.js).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  addRunDependency('recast-navigation');
  var loaded;
  if (ENVIRONMENT_IS_NODE) {
    var path = require('path'), fs = require('fs');
    // Beside the program, or in a folder above it (the build folder's copy, for test programs).
    var dir = __dirname;
    // The .mjs copy: node loads a .js file outside a module package as CommonJS.
    for (var up = 0; up < 4 && !fs.existsSync(path.join(dir, 'recast-navigation.wasm.mjs')); ++up) dir = path.dirname(dir);
    loaded = import(require('url').pathToFileURL(path.join(dir, 'recast-navigation.wasm.mjs')).href).then(function (m) {
      return m.default({ wasmBinary: fs.readFileSync(path.join(dir, 'recast-navigation.wasm.wasm')) });
    });
  } else {
    loaded = import(new URL('recast-navigation.wasm.js', document.baseURI).href).then(function (m) { return m.default(); });
  }
  loaded.then(function (R) {
    SpRecast.setModule(R);
    removeRunDependency('recast-navigation');
  }, function (e) {
    err('the navigation library could not be loaded: ' + e);
    abort(e);
  });
});
