#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine if needed (only what building and playing need), builds the
# game and starts it in a window. Every argument is passed to the game (see --help).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "$root/build/sunpetal-diner" "$@"
