#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds with warnings as errors, runs every test
# (GoogleTest through CTest; GL tests render offscreen with Mesa), then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails), then the fuzzers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
start=$(date +%s)
bash "$root/scripts/build.sh" --tests -DSUNPETAL_WERROR=ON
export MESA_SHADER_CACHE_DIR="$root/build/mesa-cache"
export SDL_AUDIODRIVER=dummy
jobs="$(nproc 2>/dev/null || echo 2)"
# CTest starts the tests it knows to be long first, so that none of them is left running alone at
# the end; on a fresh clone it has not timed any yet, and takes the times of the longest ones from
# a list kept with this script (a run keeps its own times from then on).
seed_test_times() {
  local times="$1/Testing/Temporary/CTestCostData.txt"
  if [ ! -f "$times" ]; then
    mkdir -p "$(dirname "$times")"
    cp "$2" "$times"
  fi
}
seed_test_times "$root/build" "$root/scripts/test-times.txt"
(cd "$root/build" && ctest --output-on-failure -j"$jobs" --timeout 600)
echo "== normal build and tests: $(( $(date +%s) - start )) s"

# The sanitizer pass: its own build folder, no benchmarks. GCC's sanitizer instrumentation makes
# false "maybe uninitialized" warnings, so warnings are not errors here (the build above has them).
bash "$root/scripts/build-sanitized.sh"
seed_test_times "$root/build-asan" "$root/scripts/test-times-sanitized.txt"
(
  cd "$root/build-asan"
  export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt"
  # The longest scenario runs (an hour of uncollected cash, the bot games with ads, a parked cook
  # for half an hour, a 1800 s bot game and its restart, the 5400 s bot game that buys the whole
  # restaurant) run in the normal pass only:
  # under the sanitizers they would take most of the time budget, and the code they run is the
  # code of the shorter scenario tests, the five half-hour bot games and the kill tests, which
  # do run here.
  long='CashStack\.|AdsBotRun\.|AutoplayRun\.WithTheAdLayer|AutoplayRun\.TheFirstRooms|KillRestart\.AShortRun|ParkedCook\.'
  ctest --output-on-failure -j"$jobs" --timeout 1200 -E "$long"
)
echo "== sanitizer build and tests: $(( $(date +%s) - start )) s"

# The browser build: the engine's tests on its WebAssembly under node, and the page in headless
# Chromium (installs Emscripten, node and Chromium when missing).
bash "$root/scripts/test-web.sh"
echo "== browser build and tests: $(( $(date +%s) - start )) s"

if [ -f "$root/scripts/run-fuzz.sh" ]; then
  bash "$root/scripts/run-fuzz.sh" 10  # seconds per fuzz target (eight of them)
fi
echo "== all tests: $(( $(date +%s) - start )) s"
