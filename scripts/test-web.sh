#!/usr/bin/env bash
# The browser build's tests: builds the page and the test programs (scripts/build-web.sh
# --tests-only) and the services' server, then
#  - runs the engine's unit tests that need no window under node, on the WebAssembly build
#    (CTest in build-web);
#  - drives the page in Debian's headless Chromium (tests/web/*.test.mjs, node's test runner,
#    puppeteer-core from npm without a browser download of its own).
# Usage: scripts/test-web.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
page="$(bash "$root/scripts/build-web.sh" --tests-only | tail -n 1)"
# The engine's unit tests on the WebAssembly build, under node.
(cd "$root/build-web" && ctest -j"$(nproc 2>/dev/null || echo 2)" --output-on-failure)
if [ ! -x "$root/build/sunpetal-services" ]; then
  bash "$root/scripts/build.sh" --online >&2
fi
npm_dir="$root/build-web/tests-npm"
mkdir -p "$npm_dir"
cp "$root/tests/web/package.json" "$root/tests/web/package-lock.json" "$npm_dir/"
if [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
  (cd "$npm_dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2)
fi
cp "$root"/tests/web/*.mjs "$npm_dir/"
cd "$npm_dir"
SUNPETAL_WEB_PAGE="$(dirname "$page")" SUNPETAL_SERVICES="$root/build/sunpetal-services" \
  node --test ./*.test.mjs
