#!/usr/bin/env bash
# Runs the headless bot for seeds 1..5 over 1800 s of game time with two builds of the game and
# says whether their --report lines are the same byte for byte once wall_seconds is left out.
# Usage: scripts/compare-reports.sh BEFORE_BINARY AFTER_BINARY [SECONDS] [EXTRA ARGS...]
set -euo pipefail
before="$1"; after="$2"; seconds="${3:-1800}"; shift 2; [ $# -gt 0 ] && shift
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
status=0
for seed in 1 2 3 4 5; do
  for side in before after; do
    bin="$before"; [ "$side" = after ] && bin="$after"
    "$bin" --headless --autoplay --seconds "$seconds" --seed "$seed" --save "$dir/$side-$seed.db" --report "$@" \
      2>/dev/null | tail -n 1 | sed -E 's/"wall_seconds": [0-9.]+, //' > "$dir/$side-$seed.json"
  done
  if cmp -s "$dir/before-$seed.json" "$dir/after-$seed.json"; then
    echo "seed $seed: identical"
  else
    echo "seed $seed: DIFFERENT"; diff "$dir/before-$seed.json" "$dir/after-$seed.json" || true
    status=1
  fi
done
exit $status
