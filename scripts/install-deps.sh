#!/usr/bin/env bash
# Installs the Debian packages needed to build and play the game; with --tests, also the tools
# of the test command (GoogleTest, Benchmark, clang for the fuzzers, Xvfb, the loopback HTTPS
# server of the tests); with --web, the browser build's tools (Emscripten, node and npm, Chromium
# for its tests, the font subsetter). Does nothing when every package is already present.
# Usage: scripts/install-deps.sh [--tests] [--web] [--print]   (--print: list the packages, install nothing)
set -euo pipefail
PLAY=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core libepoxy-dev
  libgl1-mesa-dri libegl-dev libgles-dev
  librecast-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libglm-dev libstb-dev
)
TESTS=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
)
WEB=(
  emscripten nodejs chromium python3-fonttools fonts-dejavu-core libstb-dev nlohmann-json3-dev libglm-dev
)
PKGS=("${PLAY[@]}")
print=0
for arg in "$@"; do
  case "$arg" in
    --tests) PKGS+=("${TESTS[@]}") ;;
    --web)
      PKGS+=("${WEB[@]}")
      # npm comes with some builds of node (not Debian's): only ask for Debian's when none is there.
      command -v npm >/dev/null 2>&1 || PKGS+=(npm)
      ;;
    --print) print=1 ;;
    *) echo "install-deps: unknown argument $arg" >&2; exit 2 ;;
  esac
done
if [ "$print" -eq 1 ]; then
  printf '%s\n' "${PKGS[@]}"
  exit 0
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
