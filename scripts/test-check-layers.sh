#!/usr/bin/env bash
# Tests the layering check itself: the tree as it is passes, and each deliberately added include
# or link line against the order makes it fail with a line naming it.
# Usage: scripts/test-check-layers.sh [ROOT]
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="${1:-$here/..}"
check=(python3 "$here/check-layers.py" --root "$root")
status=0

if ! out="$("${check[@]}")"; then
  echo "FAIL: the tree as it is does not pass:"; echo "$out"; status=1
fi

# added line | the message the check must print
cases=(
  "--add-include=engine/core/World.cpp:restaurant/GameManager.h|upward include: engine/core/World.cpp:0 includes restaurant/GameManager.h (engine/core sits below restaurant)"
  "--add-include=backend/API_Manager.cpp:ads/OV_GlobalRef.h|upward include: backend/API_Manager.cpp:0 includes ads/OV_GlobalRef.h (backend sits below ads)"
  "--add-include=restaurant/BuyPoint.cpp:ads/OVAdBridge.h|upward include: restaurant/BuyPoint.cpp:0 includes ads/OVAdBridge.h (restaurant sits beside ads)"
  "--add-include=restaurant/Food.cpp:engine/platform/sdl2/DesktopWindow.h|platform include: restaurant/Food.cpp:0 includes engine/platform/sdl2/DesktopWindow.h"
  "--add-include=engine/core/World.cpp:engine/newpart/Thing.h|folder engine/newpart is not in the layer order"
  "--add-link=engine_core:engine_render|upward link: engine_core links engine_render in (added) (engine/core sits below engine/render)"
  "--add-link=backend_api:ads|link cycle: ads -> backend_api -> ads"
)
for c in "${cases[@]}"; do
  arg="${c%%|*}" want="${c#*|}"
  out="$("${check[@]}" "$arg")"
  rc=$?
  if [ $rc -ne 1 ]; then
    echo "FAIL: $arg: exit status $rc, expected 1"; echo "$out"; status=1
  elif ! grep -qF -- "$want" <<<"$out"; then
    echo "FAIL: $arg: no line with: $want"; echo "$out"; status=1
  else
    echo "ok: $arg"
  fi
done
# The same for a line really written into a file: a copy of the sources with one upward include.
copy="$(mktemp -d)"
trap 'rm -rf "$copy"' EXIT
for d in engine restaurant ads backend audio_diag services scene bot app docs; do cp -r "$root/$d" "$copy/"; done
lines=$(wc -l < "$copy/engine/core/Log.cpp")
echo '#include "app/GameSession.h"' >> "$copy/engine/core/Log.cpp"
want="upward include: engine/core/Log.cpp:$((lines + 1)) includes app/GameSession.h (engine/core sits below app)"
out="$(python3 "$here/check-layers.py" --root "$copy")"
rc=$?
if [ $rc -ne 1 ] || ! grep -qF -- "$want" <<<"$out"; then
  echo "FAIL: an include written into engine/core/Log.cpp: exit status $rc, expected 1 and: $want"; echo "$out"; status=1
else
  echo "ok: an include written into engine/core/Log.cpp"
fi
exit $status
