#!/usr/bin/env bash
# What a phone package of the game would carry: the stripped game binary, the files it loads at
# run time (the UI font; textures, meshes and sounds are generated at start) and the shared
# libraries it loads that the phone's system does not provide (GL driver, windowing and sound
# server libraries are the system's). With strace installed the files are those a short windowed
# run really opens; without it, the linked libraries and the font. Each part is stripped in a temp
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
# the phone build does without: X11, Wayland, ALSA, PulseAudio and what they pull in (SDL's
# Android back-end replaces them), and fontconfig (the phone package carries its font).
platform='^(linux-vdso|ld-linux|libc\.|libm\.|libdl\.|libpthread\.|librt\.|libgcc_s\.|libz\.|libX|libxcb|libxkbcommon|libxshmfence|libwayland|libdecor|libdrm|libgbm|libGL|libEGL|libglapi|libLLVM|libpciaccess|libsensors|libelf|libedit|libtinfo|libxml2|libicu|libz3|libasound|libpulse|libsndfile|libFLAC|libvorbis|libopus|libogg|libmp3lame|libmpg123|libsamplerate|libdbus|libsystemd|libasyncns|libffi|libexpat|liblzma|libzstd|liblz4|libcap|libgcrypt|libgpg-error|libbsd|libmd\.|libresolv\.|libfontconfig)'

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
skipped=()
if command -v strace >/dev/null 2>&1; then
  # Measured: every file a short windowed run opens (libraries the loader and SDL open, fonts).
  how="files opened by a 1 s windowed run (strace)"
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DIR="$tmp/cache" \
    strace -f -qq -e trace=openat,open -o "$tmp/trace" "$binary" --timing --seconds 1 --save "$tmp/save.db" \
    >/dev/null 2>&1 || true
  mapfile -t opened < <(grep -v ' = -1 ' "$tmp/trace" | grep -o '"[^"]*"' | tr -d '"' | sort -u)
else
  # Without strace: the libraries the binary links and the UI font's two faces the game reads.
  how="linked libraries (ldd) and the UI font (no strace here)"
  mapfile -t opened < <(ldd "$binary" | awk '$2 == "=>" {print $3}'; \
    ls /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf 2>/dev/null)
fi
for path in "${opened[@]}"; do
  [[ -f "$path" ]] || continue
  name="$(basename "$path")"
  case "$path" in
    # The system's configuration and caches (GL driver, fontconfig, OpenSSL), the save, the logs.
    "$tmp"/*|/proc/*|/sys/*|/dev/*|/etc/*|/run/*|/tmp/*|/var/*|"$HOME"/*|/usr/share/drirc.d/*|/usr/share/glvnd/*|\
    /usr/share/fontconfig/*|/usr/lib/ssl/*|*/locale/*) continue ;;
  esac
  if [[ "$name" == *.so || "$name" == *.so.* ]]; then
    if [[ "$name" =~ $platform || "$path" == */dri/* ]]; then skipped+=("$name"); continue; fi
    add library "$name" "$(readlink -f "$path")"
  else
    add asset "$name" "$path"
  fi
done

total=0 packedTotal=0
printf '%-28s %-8s %12s %12s\n' part kind stripped deflated
while read -r plain packed kind name; do
  printf '%-28s %-8s %12s %12s\n' "$name" "$kind" "$plain" "$packed"
  total=$((total + plain))
  packedTotal=$((packedTotal + packed))
done < <(printf '%s\n' "${rows[@]}" | sort -rn)
mib() { awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'; }
echo
echo "measured: $how"
echo "total: $(mib $total) stripped, $(mib $packedTotal) deflated; budget $(mib $budget)"
echo "not counted (the phone's system, or desktop layers SDL's Android back-end replaces): ${skipped[*]}"
if (( packedTotal > budget )); then
  echo "over budget; the biggest parts:"
  printf '%s\n' "${rows[@]}" | sort -k2 -rn | head -5 | awk '{ printf "  %s (%s, %.2f MiB deflated)\n", $4, $3, $2 / 1048576 }'
fi
