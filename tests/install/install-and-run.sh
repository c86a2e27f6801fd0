#!/usr/bin/env bash
# Usage: install-and-run.sh BUILD_DIR CMAKE
set -euo pipefail
build="$1"
cmake="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"
bin="$prefix/bin/sunpetal-diner"
desktop="$prefix/share/applications/sunpetal-diner.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/sunpetal-diner.svg"
[ -x "$bin" ] || fail "no binary at $bin"
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
[ -f "$icon" ] || fail "no icon at $icon"
grep -qx 'Exec=sunpetal-diner' "$desktop" || fail "the desktop entry does not start sunpetal-diner"
grep -qx 'Icon=sunpetal-diner' "$desktop" || fail "the desktop entry does not name the icon"
grep -q '<svg' "$icon" || fail "the icon is not an SVG picture"

version="$("$bin" --version)"
case "$version" in "sunpetal-diner "[0-9]*) ;; *) fail "--version printed '$version'" ;; esac

# The installed game, run from elsewhere, with the user folders inside the prefix.
cd /
report="$(XDG_DATA_HOME="$prefix/data" XDG_CONFIG_HOME="$prefix/config" "$bin" --headless --seconds 2 --seed 1 --report 2>/dev/null | tail -n 1)"
case "$report" in *'"frames": 120'*) ;; *) fail "unexpected report: $report" ;; esac
[ -f "$prefix/data/sunpetal-diner/prefs.db" ] || fail "the installed game saved nothing"
echo "install test: installed to $prefix and ran: $version"
