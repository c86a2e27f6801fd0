#!/usr/bin/env bash
# Builds the headless game a second time with fused multiply-add instructions allowed (-mfma, as
# an ARM64 phone's compiler has them) into BUILD, then compares a 600 s bot report of that build
# with the one of the normal build GAME, and replays the normal build's record of that run with the
# FMA build: its state checksums (the cook's position bits among them, every 60 frames) must all
# match. With floating point pinned (-ffp-contract=off for every target) both hold; without the
# pin the FMA build leaves the record after about 35 s of game time, although its 600 s report
# still shows the same money.
# Usage: fma-check.sh SOURCE BUILD GAME CXX      Exit 77 (skipped) when the CPU or compiler lacks FMA.
set -euo pipefail
source_dir="$1" build="$2" game="$3" cxx="$4"
if ! grep -qw fma /proc/cpuinfo; then
  echo "this CPU has no FMA: skipped"
  exit 77
fi
if ! echo 'int main(){}' | "$cxx" -mfma -x c++ -o /dev/null - 2>/dev/null; then
  echo "$cxx does not take -mfma: skipped"
  exit 77
fi
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
# Only what the game binary needs: no tests, benchmarks, window or renderer. Kept between runs,
# so only a change rebuilds.
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="-mfma" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g0 -DNDEBUG" \
  -DSUNPETAL_TESTS=OFF -DSUNPETAL_BENCH=OFF -DSUNPETAL_DESKTOP=OFF >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target sunpetal-diner -j"$jobs" >"$build.build.log" 2>&1 || { tail -50 "$build.build.log"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() {
  "$1" --headless --autoplay --seconds 600 --seed 1 --save "$work/$2.db" --report "${@:3}" 2>/dev/null | tail -1 |
    sed -E 's/"wall_seconds": [0-9.]+, //'
}
normal="$(run "$game" normal --record "$work/normal.sprp")"
fused="$(run "$build/sunpetal-diner" fma)"
echo "normal build: $normal"
echo "-mfma build:  $fused"
if [ "$normal" != "$fused" ]; then
  echo "the -mfma build plays another game"
  exit 1
fi
"$build/sunpetal-diner" --headless --replay "$work/normal.sprp" --report >"$work/replay.out" 2>"$work/replay.err"
replayed="$(tail -1 "$work/replay.out" | sed -E 's/"wall_seconds": [0-9.]+, //')"
if grep -q "left the record" "$work/replay.err" || [ "$replayed" != "$normal" ]; then
  cat "$work/replay.err"
  echo "the -mfma build does not replay the normal build's record"
  exit 1
fi
echo "same report, and the -mfma build replays the normal build's record checksum for checksum"
