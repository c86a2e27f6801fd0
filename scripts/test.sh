#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed, builds with warnings as errors, runs every test
# (GoogleTest through CTest; GL tests render offscreen with Mesa), then the game-data fuzzer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" -DSUNPETAL_WERROR=ON
export MESA_SHADER_CACHE_DIR="$root/build/mesa-cache"
export SDL_AUDIODRIVER=dummy
jobs="$(nproc 2>/dev/null || echo 2)"
(cd "$root/build" && ctest --output-on-failure -j"$jobs" --timeout 600)
if [ -x "$root/scripts/run-fuzz.sh" ] || [ -f "$root/scripts/run-fuzz.sh" ]; then
  bash "$root/scripts/run-fuzz.sh" 20
fi
