#!/usr/bin/env bash
# Builds the browser version of the game into ./build-web with Emscripten (installed from Debian
# when missing, like the other scripts' tools; npm brings the WebAssembly build of Recast/Detour).
# The page, its script, its WebAssembly files and its font end up in build-web/page; the same
# build also makes build-web/sunpetal-diner.js, the headless game for node (bot reports, tests).
# The last line printed is the path of the built page.
# Usage: scripts/build-web.sh [extra cmake -D options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
bash "$root/scripts/install-deps.sh" --web >&2
# Debian's Emscripten finds its node modules there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 8 ] && jobs=8

# The WebAssembly build of Recast/Detour, from npm (the versions pinned by the lock file).
mkdir -p "$out/npm"
cp "$root/engine/platform/web/package.json" "$root/engine/platform/web/package-lock.json" "$out/npm/"
if [ ! -d "$out/npm/node_modules/@recast-navigation/wasm" ]; then
  (cd "$out/npm" && npm ci --no-audit --no-fund --loglevel=error >&2)
fi

emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSUNPETAL_TESTS=OFF -DSUNPETAL_BENCH=OFF -DSUNPETAL_DESKTOP=OFF "$@" >&2
cmake --build "$out" -j"$jobs" >&2

recast="$out/npm/node_modules/@recast-navigation/wasm/dist"
cp "$recast/recast-navigation.wasm.js" "$recast/recast-navigation.wasm.wasm" "$out/"
if [ -f "$out/page/index.html" ]; then
  cp "$recast/recast-navigation.wasm.js" "$recast/recast-navigation.wasm.wasm" "$out/page/"
  echo "$out/page/index.html"
else
  echo "$out/sunpetal-diner.js"
fi
