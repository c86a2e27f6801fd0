#!/usr/bin/env bash
# Installs what is missing, then configures and builds into ./build (optimised, with line tables).
# Usage: scripts/build.sh [--tests] [extra cmake -D options]
#   without --tests: only what building and playing need, the game alone (no tests, benchmarks);
#   with --tests: the test tools too, and the tests and benchmarks are built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
with_tests=OFF
if [ "${1:-}" = "--tests" ]; then
  with_tests=ON
  shift
  bash "$root/scripts/install-deps.sh" --tests
else
  bash "$root/scripts/install-deps.sh"
fi
jobs="$(nproc 2>/dev/null || echo 2)"
# Line tables only (-g1): stack traces and profiles still name file and line, and the build takes
# a quarter less time than with full debug information.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DSUNPETAL_TESTS=$with_tests -DSUNPETAL_BENCH=$with_tests "$@" >/dev/null
cmake --build "$root/build" -j"$jobs"
