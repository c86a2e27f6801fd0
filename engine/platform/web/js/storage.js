// The page's key-value storage for the save: localStorage in a browser, an in-memory stand-in
// where there is none (node runs keep nothing between runs).
var spStorageMemory = null;
function spStorageArea() {
  try {
    if (typeof localStorage !== 'undefined' && localStorage) return localStorage;
  } catch (e) {
    // Storage switched off (some private modes throw on access): keep the save in memory.
  }
  if (!spStorageMemory) {
    var m = new Map();
    spStorageMemory = {
      getItem: function (k) { return m.has(k) ? m.get(k) : null; },
      setItem: function (k, v) { m.set(k, String(v)); },
      removeItem: function (k) { m.delete(k); },
    };
  }
  return spStorageMemory;
}
