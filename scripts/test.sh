#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds with warnings as errors, runs every test
# (GoogleTest through CTest; GL tests render offscreen with Mesa), then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails), then the browser build's
# tests, then the fuzzers.
#
# The builds of the later passes (sanitizers, browser, fuzzers) run one after the other in the
# background at the lowest priority (nice 19), from the start: they take only the processor time
# the tests in front leave unused (a test waiting for a child process, a server, a window or a
# lock), and each pass waits for its own build before running. Nothing runs beside the fuzzers,
# whose check is a number of seconds each. The background builds' output is in build-logs/; a
# failing one fails the command with the end of its log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
start=$(date +%s)
jobs="$(nproc 2>/dev/null || echo 2)"
logs="$root/build-logs"
mkdir -p "$logs"
rm -f "$logs"/*.status

# Everything the command needs, installed at once before anything runs (one apt-get run; the
# background builds then never wait for a package lock).
bash "$root/scripts/install-deps.sh" --tests --web

# The background chain: each step's exit status lands in build-logs/NAME.status when it ends.
run_step() {
  local name="$1"
  shift
  local status=0
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$logs/$name.status"
}
background_steps() {
  run_step sanitizer-build bash "$root/scripts/build-sanitized.sh"
  run_step browser-build bash "$root/scripts/build-web.sh" --tests-only
  # The benchmarks run in no test, but they must still compile (warnings as errors): built in
  # the normal build folder once its own build is done.
  while [ ! -f "$logs/normal-build.status" ]; do sleep 1; done
  run_step bench-build cmake --build "$root/build" -j"$jobs" --target sunpetal_benchmarks
  run_step fuzz-build bash "$root/scripts/run-fuzz.sh" --build-only
}
# In a process group of its own (job control on for this one start), so that it and every
# compiler it started can be stopped together when the command fails or is interrupted.
set -m
nice -n 19 bash -c "$(declare -f run_step background_steps)
  root=\"\$1\" logs=\"\$2\" jobs=\"\$3\" background_steps" background "$root" "$logs" "$jobs" \
  </dev/null >"$logs/background.log" 2>&1 &
background=$!
set +m
stop_background() {
  kill -TERM -- "-$background" 2>/dev/null || true
}
trap stop_background EXIT
trap 'exit 130' INT TERM
# Waits for background step NAME; fails with the end of its log when it failed.
wait_for() {
  local name="$1" waited_from
  waited_from=$(date +%s)
  while [ ! -f "$logs/$name.status" ]; do
    if ! kill -0 "$background" 2>/dev/null && [ ! -f "$logs/$name.status" ]; then
      echo "test: the background builds stopped before $name (see $logs)" >&2
      exit 1
    fi
    sleep 1
  done
  if [ "$(cat "$logs/$name.status")" != 0 ]; then
    grep -E -B2 -A12 'error|Error|FAILED' "$logs/$name.log" | tail -n 60 >&2 || tail -n 60 "$logs/$name.log" >&2
    echo "test: $name failed; the whole output is in $logs/$name.log" >&2
    exit 1
  fi
  tail -n 1 "$logs/$name.log"
  echo "== $name done (waited $(( $(date +%s) - waited_from )) s for it): $(( $(date +%s) - start )) s"
}

# The normal build. The benchmarks are configured here and built in the background chain
# (no test runs them; scripts/build.sh --tests builds them with everything else).
bash "$root/scripts/build.sh" --tests -DSUNPETAL_WERROR=ON -DSUNPETAL_BENCH_IN_ALL=OFF
echo 0 >"$logs/normal-build.status"
echo "== normal build: $(( $(date +%s) - start )) s"
export MESA_SHADER_CACHE_DIR="$root/build/mesa-cache"
export SDL_AUDIODRIVER=dummy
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
wait_for sanitizer-build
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
# Chromium.
wait_for browser-build
bash "$root/scripts/test-web.sh"
echo "== browser build and tests: $(( $(date +%s) - start )) s"

wait_for bench-build
if [ -f "$root/scripts/run-fuzz.sh" ]; then
  wait_for fuzz-build
  bash "$root/scripts/run-fuzz.sh" 10  # seconds per fuzz target (eight of them)
fi
echo "== all tests: $(( $(date +%s) - start )) s"
