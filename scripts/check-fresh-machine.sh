#!/usr/bin/env bash
# Checks the README's two commands on truly fresh Debian 12 machines, as a newcomer would meet
# them: a minimal root file system (debootstrap --variant=minbase bookworm, from the mirror this
# machine's apt already uses), the repository cloned into that root's /root (mode 0700, as on a
# new machine), then, with a clean environment as root:
#   1. bash scripts/play.sh --headless --seconds 5 --report     in one fresh root
#   2. bash scripts/test.sh                                      in a second fresh root
# Prints the time and exit status of each, then unmounts and removes everything it made (the
# logs are kept in build/fresh-machine/).
# Needs root and the network (apt). Not part of .ci/run: it takes a while.
# Usage: scripts/check-fresh-machine.sh [--keep]   (--keep: leave the roots for a look afterwards)
# The clone is of this repository's committed state (HEAD): commit first.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
keep=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    *) echo "check-fresh-machine: unknown argument $arg" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "check-fresh-machine: run as root (debootstrap, chroot and mounts need it)" >&2; exit 2; }
export DEBIAN_FRONTEND=noninteractive
command -v debootstrap >/dev/null 2>&1 || { apt-get update -q && apt-get install -y -q --no-install-recommends debootstrap; }

# The mirror of this machine's own apt sources (deb822 first, then the one-line format).
mirror=""
for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  mirror="$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")"
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror="$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^(https?|file):/) { print $i; exit } }' /etc/apt/sources.list)"
fi
mirror="${mirror:-http://deb.debian.org/debian}"

work="$(mktemp -d /var/tmp/sunpetal-fresh-XXXXXX)"
mounted=()
cleanup() {
  local status=$?
  for (( i=${#mounted[@]}-1; i>=0; i-- )); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  # Anything still mounted below the work folder (submounts of the /sys bind), deepest first.
  for _ in 1 2 3; do
    grep -q " $work/" /proc/mounts || break
    awk -v w="$work/" 'index($2, w) == 1 { print $2 }' /proc/mounts | sort -r | xargs -r -n1 umount -l 2>/dev/null || true
    sleep 1
  done
  mkdir -p "$repo/build/fresh-machine"
  cp "$work"/*.log "$repo/build/fresh-machine/" 2>/dev/null || true
  if [ "$keep" -eq 1 ]; then
    echo "check-fresh-machine: the roots are kept in $work" >&2
  else
    # Only after every mount inside is gone: never remove through a bind mount.
    if grep -q " $work/" /proc/mounts; then
      echo "check-fresh-machine: something is still mounted under $work; not removing it" >&2
    else
      rm -rf --one-file-system "$work"
    fi
  fi
  exit "$status"
}
trap cleanup EXIT INT TERM

echo "== debootstrap bookworm from $mirror" >&2
t0=$(date +%s)
debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 30 "$work/debootstrap.log" >&2; echo "check-fresh-machine: debootstrap failed" >&2; exit 1; }
echo "   $(( $(date +%s) - t0 )) s" >&2

# Runs a command as root in a fresh copy of the base root, with the clone in /root/sunpetal.
run_in_fresh_root() {
  local name="$1" cmd="$2" root="$work/$1"
  cp -a "$work/base" "$root"
  for m in proc sys dev dev/pts dev/shm; do
    mkdir -p "$root/$m"
    case "$m" in
      proc) mount -t proc proc "$root/proc" ;;
      sys) mount --rbind /sys "$root/sys"; mount --make-rslave "$root/sys" ;;
      dev/pts) mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" ;;
      dev/shm) mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" ;;
      dev) mount --bind /dev "$root/dev" ;;
    esac
    mounted+=("$root/$m")
  done
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The network's own trust: where this machine reaches the registries through a proxy whose
  # certificate it trusts (node is told so by NODE_EXTRA_CA_CERTS), a newcomer's machine on the
  # same network trusts it too. The project's files add nothing here.
  network_env=()
  if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
    mkdir -p "$root/usr/local/share/network-ca"
    cp "$NODE_EXTRA_CA_CERTS" "$root/usr/local/share/network-ca/bundle.crt"
    network_env=(NODE_EXTRA_CA_CERTS=/usr/local/share/network-ca/bundle.crt)
  fi
  chmod 0700 "$root/root"
  git clone -q --no-local "$repo" "$root/root/sunpetal"
  echo "== $name: $cmd (clone in /root/sunpetal)" >&2
  local start status=0
  start=$(date +%s)
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${network_env[@]}" \
    bash -c "cd /root/sunpetal && $cmd" >"$work/$name.log" 2>&1 || status=$?
  local took=$(( $(date +%s) - start ))
  tail -n 15 "$work/$name.log" >&2
  echo "== $name: exit $status after $took s" >&2
  results+=("$name: exit $status, $took s")
  [ "$status" -eq 0 ] || failed=1
}

results=()
failed=0
run_in_fresh_root play "bash scripts/play.sh --headless --seconds 5 --report"
run_in_fresh_root test "bash scripts/test.sh"
echo "check-fresh-machine:" >&2
printf '  %s\n' "${results[@]}" >&2
exit "$failed"
