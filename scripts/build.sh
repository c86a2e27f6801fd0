#!/usr/bin/env bash
# Installs what is missing, then configures and builds into ./build (optimised, with line tables).
# Usage: scripts/build.sh [--online | --tests] [extra cmake -D options]
#   no flag:  only what building and playing need, the game alone;
#   --online: the game and the local services (sunpetal-services);
#   --tests:  the test tools too, and the game, the services, the tests and the benchmarks.
# When configuring or building fails, the end of its log is shown.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
with_tests=OFF
with_services=OFF
case "${1:-}" in
  --tests) with_tests=ON with_services=ON; shift; bash "$root/scripts/install-deps.sh" --tests ;;
  --online) with_services=ON; shift; bash "$root/scripts/install-deps.sh" --online ;;
  *) bash "$root/scripts/install-deps.sh" ;;
esac
jobs="$(nproc 2>/dev/null || echo 2)"
mkdir -p "$root/build"
log="$root/build/configure.log"
# Line tables only (-g1): stack traces and profiles still name file and line, and the build takes
# a quarter less time than with full debug information.
if ! cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DSUNPETAL_TESTS=$with_tests -DSUNPETAL_BENCH=$with_tests -DSUNPETAL_BENCH_IN_ALL=ON -DSUNPETAL_SERVICES=$with_services "$@" \
  >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "build: configuring failed; the whole output is in $log" >&2
  exit 1
fi
blog="$root/build/build.log"
echo "build: compiling into $root/build (log: $blog)" >&2
if ! cmake --build "$root/build" -j"$jobs" >"$blog" 2>&1; then
  grep -E -B2 -A12 'error|Error|FAILED' "$blog" | tail -n 60 >&2 || tail -n 60 "$blog" >&2
  echo "build: building failed; the whole output is in $blog" >&2
  exit 1
fi
tail -n 1 "$blog"
