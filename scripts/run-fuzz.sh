#!/usr/bin/env bash
# Builds the libFuzzer targets (AddressSanitizer + UBSan) in their own clang build folder and runs
# each for SECONDS: the game-data reader, the backend client's IP parse, the remote-config
# document, the settings file, the device profile, the command line, an arbitrary file loaded
# as the save and the replay file.
# Usage: scripts/run-fuzz.sh [SECONDS]   (per target; default 20)
#        scripts/run-fuzz.sh --build-only   (configures and builds the targets, runs none)
# Exits non-zero when a fuzzer finds a crash or a sanitizer report.
set -euo pipefail
build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi
seconds="${1:-20}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SUNPETAL_FUZZ_BUILD:-$root/build-fuzz}"
# target:seed corpus folder (checked in; new inputs go to a working corpus in the build folder)
targets=(
  game_data_fuzzer:corpus
  ip_body_fuzzer:corpus-ip
  remote_config_fuzzer:corpus-remote-config
  settings_fuzzer:corpus-settings
  device_profile_fuzzer:corpus-device
  command_line_fuzzer:corpus-command-line
  save_file_fuzzer:
  replay_file_fuzzer:corpus-replay
)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DSUNPETAL_FUZZ=ON -DSUNPETAL_TESTS=ON -DSUNPETAL_SERVICES=ON -DSUNPETAL_BENCH=OFF -DSUNPETAL_DESKTOP=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
names=()
for t in "${targets[@]}"; do names+=("${t%%:*}"); done
cmake --build "$build" --target "${names[@]}" -j"$(nproc)"
[ "$build_only" -eq 1 ] && exit 0

# One fuzzer per processor at a time; each writes its own log and its result.
run_one() {
  local name="$1" seeds="$2"
  local work="$build/fuzz-corpus/$name" artifacts="$build/fuzz-artifacts/$name/" log="$build/fuzz-$name.log"
  mkdir -p "$work" "$artifacts"
  local corpora=("$work")
  [ -n "$seeds" ] && corpora+=("$root/tests/fuzz/$seeds")
  local status=0
  "$build/tests/fuzz/$name" "${corpora[@]}" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts" -print_final_stats=1 >"$log" 2>&1 || status=$?
  echo "$status" >"$log.status"
}
parallel="$(nproc 2>/dev/null || echo 1)"
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "${t%%:*}" "${t#*:}" &
  running=$((running + 1))
done
wait || true

failed=0
for t in "${targets[@]}"; do
  name="${t%%:*}"
  log="$build/fuzz-$name.log"
  artifacts="$build/fuzz-artifacts/$name/"
  status="$(cat "$log.status" 2>/dev/null || echo 1)"
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    tail -n 40 "$log"
    echo "run-fuzz: $name reported a failure (exit $status); see $log and $artifacts" >&2
    failed=1
  else
    echo "run-fuzz: $name clean after ${seconds}s, ${execs:-?} executions"
  fi
done
exit "$failed"
