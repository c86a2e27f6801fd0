#!/usr/bin/env bash
# Installs the Debian packages a command needs, and nothing more:
#   (no flag)  building and playing the game (scripts/play.sh)
#   --online   also the local services (scripts/play-online.sh): cpp-httplib and OpenSSL
#   --tests    also the test command's tools (scripts/test.sh): GoogleTest, Benchmark, clang for
#              the fuzzers, Xvfb, Python (the layering check), and the local services (the tests
#              start them)
#   --web      also the browser build's tools (Emscripten, node and npm, Chromium for its
#              tests, the font subsetter); the test command asks for them too
#   --print    list the packages of the chosen groups, install nothing
# Does nothing when every package is already present. Runs apt-get as root, or through sudo.
# Usage: scripts/install-deps.sh [--online] [--tests] [--web] [--print]
set -euo pipefail
PLAY=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev fonts-dejavu-core libepoxy-dev
  libgl1-mesa-dri libegl-dev libgles-dev
  librecast-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libglm-dev libstb-dev
)
ONLINE=(
  libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
)
TESTS=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
  python3
)
WEB=(
  emscripten nodejs chromium python3-fonttools fonts-dejavu-core libstb-dev nlohmann-json3-dev libglm-dev
)
PKGS=("${PLAY[@]}")
print=0 online=0 tests=0 web=0
for arg in "$@"; do
  case "$arg" in
    --online) online=1 ;;
    --tests) tests=1 online=1 ;;
    --web) web=1 ;;
    --print) print=1 ;;
    *) echo "install-deps: unknown argument $arg" >&2; exit 2 ;;
  esac
done
[ "$online" -eq 1 ] && PKGS+=("${ONLINE[@]}")
[ "$tests" -eq 1 ] && PKGS+=("${TESTS[@]}")
if [ "$web" -eq 1 ]; then
  PKGS+=("${WEB[@]}")
  # npm comes with some builds of node (not Debian's): only ask for Debian's when none is there.
  command -v npm >/dev/null 2>&1 || PKGS+=(npm)
fi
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
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
      echo "install-deps: these packages are missing and installing them needs root (or sudo): ${missing[*]}" >&2
      exit 1
    }
    SUDO="sudo"
  fi
  echo "install-deps: installing ${#missing[@]} packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
