#!/usr/bin/env bash
# Builds the libFuzzer targets in their own clang build folder and runs each of them:
# the game-data reader, the backend client's IP parse and the remote-config document reader.
# Usage: scripts/run-fuzz.sh [SECONDS]   (per fuzzer; default 20)
# Exits non-zero when a fuzzer finds a crash or a sanitizer report.
set -euo pipefail
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SUNPETAL_FUZZ_BUILD:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSUNPETAL_FUZZ=ON -DSUNPETAL_BENCH=OFF -DSUNPETAL_DESKTOP=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }

# fuzzer name and its checked-in seed folder
fuzzers=(
  "game_data_fuzzer:corpus"
  "ip_body_fuzzer:corpus-ip"
  "remote_config_fuzzer:corpus-remote-config"
)
targets=()
for f in "${fuzzers[@]}"; do targets+=("${f%%:*}"); done
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

failed=0
for f in "${fuzzers[@]}"; do
  name="${f%%:*}"
  seeds="$root/tests/fuzz/${f#*:}"
  # New inputs go to a working corpus inside the build folder; the checked-in seeds stay untouched.
  work="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$work" "$artifacts"
  log="$build/fuzz-$name.log"
  status=0
  "$build/tests/fuzz/$name" "$work" "$seeds" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1 || status=$?
  tail -n 12 "$log"
  if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    echo "run-fuzz: $name reported a failure (exit $status); see $log and $artifacts" >&2
    failed=1
  else
    echo "run-fuzz: $name clean after ${seconds}s"
  fi
done
exit "$failed"
