#!/usr/bin/env bash
# Builds the libFuzzer targets in their own clang build folder and runs the game-data fuzzer.
# Usage: scripts/run-fuzz.sh [SECONDS]   (default 20)
# Exits non-zero when the fuzzer finds a crash or a sanitizer report.
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SUNPETAL_FUZZ_BUILD:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSUNPETAL_FUZZ=ON -DSUNPETAL_BENCH=OFF -DSUNPETAL_DESKTOP=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target game_data_fuzzer -j"$(nproc)"

# New inputs go to a working corpus inside the build folder; the checked-in seeds stay untouched.
work="$build/fuzz-corpus"
mkdir -p "$work" "$build/fuzz-artifacts"
log="$build/fuzz.log"
status=0
"$build/tests/fuzz/game_data_fuzzer" "$work" "$root/tests/fuzz/corpus" \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/fuzz-artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?
tail -n 25 "$log"
if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
  echo "run-fuzz: the fuzzer reported a failure (exit $status); see $log and $build/fuzz-artifacts/" >&2
  exit 1
fi
echo "run-fuzz: clean after ${seconds}s"
