#!/usr/bin/env bash
# Plays the game in a browser: builds the browser version (scripts/build-web.sh) and the local
# services (scripts/build.sh --online), then starts sunpetal-services serving both the services
# and the page from one origin over HTTPS (a self-signed certificate made once under
# build/services-tls), and prints the page's address. Open it in a browser (accept the certificate once); Ctrl-C stops.
# The services listen on 127.0.0.1 unless SUNPETAL_WEB_ADDRESS names another address of this
# machine (0.0.0.0: all of them, so that a phone on the same network can play; anyone on that
# network then reaches the page and the services). The port is 8443 or $SUNPETAL_SERVICES_PORT.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
page="$(bash "$root/scripts/build-web.sh" | tail -n 1)"
bash "$root/scripts/build.sh" --online >&2
build="$root/build"
port="${SUNPETAL_SERVICES_PORT:-8443}"
address="${SUNPETAL_WEB_ADDRESS:-127.0.0.1}"
tls="$build/services-tls"
log="$build/services-web.log"

"$build/sunpetal-services" --port "$port" --address "$address" --tls-dir "$tls" --web "$(dirname "$page")" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 1 200); do
  grep -q "listening on" "$log" && break
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$log" >&2
    echo "play-web: sunpetal-services did not start (is port $port taken? set SUNPETAL_SERVICES_PORT)" >&2
    exit 1
  fi
  sleep 0.05
done
grep -q "listening on" "$log" || { cat "$log" >&2; echo "play-web: sunpetal-services is not listening" >&2; exit 1; }
shown="$address"
if [ "$address" = "0.0.0.0" ]; then
  # Every address of this machine answers; name the first one of its networks for the phone.
  shown="$(hostname -I 2>/dev/null | awk '{print $1}')"
  [ -n "$shown" ] || shown="127.0.0.1"
fi
echo "play-web: what the services answered is in $log (Ctrl-C stops them)" >&2
echo "https://$shown:$port/"
wait "$pid"
