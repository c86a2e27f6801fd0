#!/usr/bin/env bash
# Checks that the test programs that open no window and draw no GL link neither SDL2 nor GL:
# runs ldd over each program of LIST (lines "headless PATH" or "window PATH", written by
# tests/CMakeLists.txt) and fails naming every headless one that links libSDL2*, libGL*, libEGL,
# libGLESv2, libOpenGL or libepoxy. Window and GL programs are listed, not checked.
# Usage: check-headless-links.sh LIST
set -euo pipefail
list="${1:?usage: check-headless-links.sh LIST}"
pattern='^[[:space:]]*(libSDL2|libGL|libEGL|libGLESv2|libOpenGL|libepoxy)[^[:space:]]*'
checked=0 windowed=0 bad=0
while read -r kind path; do
  [[ -z "${kind:-}" ]] && continue
  if [[ "$kind" == window ]]; then
    windowed=$((windowed + 1))
    continue
  fi
  if [[ ! -x "$path" ]]; then
    echo "check-headless-links: $path is not built" >&2
    bad=$((bad + 1))
    continue
  fi
  checked=$((checked + 1))
  if found="$(ldd "$path" | grep -Eo "$pattern" | sed 's/^[[:space:]]*//' | sort -u | tr '\n' ' ')" && [[ -n "$found" ]]; then
    echo "check-headless-links: $(basename "$path") opens no window but links: $found" >&2
    bad=$((bad + 1))
  fi
done <"$list"
if ((bad > 0)); then
  echo "check-headless-links: $bad of $checked headless test programs link a window or GL library" >&2
  exit 1
fi
if ((checked == 0)); then
  echo "check-headless-links: no headless test program in $list" >&2
  exit 1
fi
echo "check-headless-links: $checked headless test programs link no SDL2 or GL ($windowed window and GL programs not checked)"
