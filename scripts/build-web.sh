#!/usr/bin/env bash
# Builds the browser version of the game into ./build-web with Emscripten (installed from Debian
# when missing, like the other scripts' tools; npm brings the WebAssembly build of Recast/Detour).
# The page, its script, its WebAssembly files and its font end up in build-web/page; the same
# build also makes build-web/sunpetal-diner.js, the headless game for node (bot reports, tests).
# The last line printed is the path of the built page.
# With --tests, the engine's unit tests that need no window are built too, to run under node
# (cd build-web && ctest). With --tests-only, only those and the page are built, not the node
# program (what scripts/test-web.sh needs).
# Usage: scripts/build-web.sh [--tests | --tests-only] [extra cmake -D options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build-web"
tests=(-DSUNPETAL_TESTS=OFF)
targets=()
if [ "${1:-}" = "--tests" ] || [ "${1:-}" = "--tests-only" ]; then
  [ "$1" = "--tests-only" ] && targets=(--target sunpetal-web sunpetal_test_programs)
  shift
  # The test folders whose programs run under node (the others start processes, open windows,
  # use SQLite's file or need what libc++ 13 lacks).
  tests=(-DSUNPETAL_TESTS=ON "-DSUNPETAL_ONLY=support;core;json;tween;physics;nav;text;ui;audio;anim;input;device;ads_sdk;render;web")
fi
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

recast="$out/npm/node_modules/@recast-navigation/wasm/dist"
mkdir -p "$out"
# Beside the node programs (test programs find it in a folder above them).
cp "$recast/recast-navigation.wasm.js" "$recast/recast-navigation.wasm.wasm" "$out/"
# Node takes a .js file outside a "type": "module" package for CommonJS (node 18, Debian's, does not
# detect ES modules); under the .mjs name it is always loaded as the ES module it is.
cp "$recast/recast-navigation.wasm.js" "$out/recast-navigation.wasm.mjs"
# Node runs the test programs (Emscripten's default adds a switch that node 20 refuses).
emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
  "${tests[@]}" -DSUNPETAL_BENCH=OFF -DSUNPETAL_DESKTOP=OFF "$@" >&2
cmake --build "$out" "${targets[@]}" -j"$jobs" >&2
if [ -f "$out/page/index.html" ]; then
  cp "$recast/recast-navigation.wasm.js" "$recast/recast-navigation.wasm.wasm" "$out/page/"
  echo "$out/page/index.html"
else
  echo "$out/sunpetal-diner.js"
fi
