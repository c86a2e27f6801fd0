#!/usr/bin/env bash
# What a phone package of the game would carry: the stripped game binary, the files it loads at
# run time (the two UI fonts; textures, meshes and sounds are generated at start) and the shared
# libraries it loads that the phone's system does not provide. Each part is stripped in a temp
# folder; sizes are shown plain and deflated (gzip -9, about what an APK's zip stores).
# Usage: scripts/measure-size.sh [build folder]   (default: build; the game must be built)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
binary="$build/sunpetal-diner"
budget=$((5 * 1024 * 1024))
if [[ ! -x "$binary" ]]; then
  echo "measure-size: no game binary at $binary (build first: bash scripts/build.sh)" >&2
  exit 1
fi
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Provided by the phone (Android's bionic, its GLES/EGL and audio), or desktop-only layers that
# SDL's Android back-end replaces (X11, Wayland, ALSA, PulseAudio and what they pull in).
platform='^(linux-vdso|ld-linux|libc\.|libm\.|libdl\.|libpthread\.|librt\.|libgcc_s\.|libz\.|libX|libxcb|libxkbcommon|libwayland|libdecor|libdrm|libgbm|libGL|libEGL|libasound|libpulse|libsndfile|libFLAC|libvorbis|libopus|libogg|libmp3lame|libmpg123|libsamplerate|libdbus|libsystemd|libasyncns|libffi|libexpat|liblzma|libzstd|liblz4|libcap|libgcrypt|libgpg-error|libbsd|libmd\.)'

rows=()
add() {  # kind name file
  local kind="$1" name="$2" file="$3" out="$tmp/part"
  if [[ "$kind" != asset ]]; then
    strip -o "$out" "$file" 2>/dev/null || cp "$file" "$out"
  else
    cp "$file" "$out"
  fi
  local plain packed
  plain=$(stat -c %s "$out")
  packed=$(gzip -9 -c "$out" | wc -c)
  rows+=("$plain $packed $kind $name")
}

add binary sunpetal-diner "$binary"
for dir in /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu; do
  if [[ -f "$dir/DejaVuSans.ttf" ]]; then
    add asset DejaVuSans.ttf "$dir/DejaVuSans.ttf"
    add asset DejaVuSans-Bold.ttf "$dir/DejaVuSans-Bold.ttf"
    break
  fi
done
skipped=()
while read -r name path; do
  [[ -z "$path" || ! -f "$path" ]] && continue
  if [[ "$name" =~ $platform ]]; then skipped+=("$name"); continue; fi
  add library "$name" "$(readlink -f "$path")"
done < <(ldd "$binary" | awk '$2 == "=>" {print $1, $3}')

total=0 packedTotal=0
printf '%-28s %-8s %12s %12s\n' part kind stripped deflated
while read -r plain packed kind name; do
  printf '%-28s %-8s %12s %12s\n' "$name" "$kind" "$plain" "$packed"
  total=$((total + plain))
  packedTotal=$((packedTotal + packed))
done < <(printf '%s\n' "${rows[@]}" | sort -rn)
mib() { awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'; }
echo
echo "total: $(mib $total) stripped, $(mib $packedTotal) deflated; budget $(mib $budget)"
echo "not counted (the phone's system, or desktop layers SDL's Android back-end replaces): ${skipped[*]}"
if (( packedTotal > budget )); then
  echo "over budget; the biggest parts:"
  printf '%s\n' "${rows[@]}" | sort -k2 -rn | head -5 | awk '{ printf "  %s (%s, %.2f MiB deflated)\n", $4, $3, $2 / 1048576 }'
fi
