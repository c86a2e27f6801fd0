#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and benchmarks need.
# Does nothing when every package is already present.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config ninja-build clang libclang-rt-14-dev
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libepoxy-dev
  librecast-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev
  libglm-dev libstb-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri libegl-dev libgles-dev
)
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
