#!/usr/bin/env bash
# Measures the windowed game under Xvfb (Mesa's software GL), at 540 x 960 with vsync off:
#  - the median frame time of the full restaurant (simulation step, extraction, drawing, present)
#    against frames that only clear and present, one after each game frame;
#  - the time from start to the first presented frame against bench/render/first_frame, a program
#    that only opens the same window and presents one cleared frame (best of 5 runs each).
# Usage: scripts/measure-desktop.sh [build dir]   (after scripts/build.sh --tests, which builds the benchmarks)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
export MESA_SHADER_CACHE_DIR="$build/mesa-cache" SDL_AUDIODRIVER=dummy
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }

echo "full frame vs clear-only (game --timing, 10 s of autoplay):"
xvfb "$build/sunpetal-diner" --timing --autoplay --seconds 10 --seed 1 --save "$tmp/t.db" 2>/dev/null | grep frame_ms_median

best_game=999999; best_probe=999999
for i in 1 2 3 4 5; do
  g=$(xvfb "$build/sunpetal-diner" --timing --seconds 0.1 --seed 1 --save "$tmp/f$i.db" 2>/dev/null |
      sed -n 's/.*"first_frame_ms": \([0-9.]*\).*/\1/p')
  p=$(xvfb "$build/bench/render/first_frame" 2>/dev/null | sed -n 's/.*after \([0-9.]*\) ms.*/\1/p')
  best_game=$(echo "$g $best_game" | awk '{print ($1 < $2) ? $1 : $2}')
  best_probe=$(echo "$p $best_probe" | awk '{print ($1 < $2) ? $1 : $2}')
done
echo "first presented frame: game ${best_game} ms, window-only probe ${best_probe} ms, ratio $(echo "$best_game $best_probe" | awk '{printf "%.2f", $1/$2}')"
