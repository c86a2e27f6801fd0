#!/usr/bin/env bash
# Plays the game against the local services: builds (installing what is missing), starts
# sunpetal-services on 127.0.0.1 (port 8443, or $SUNPETAL_SERVICES_PORT) with a self-signed
# certificate made once under build/services-tls, writes build/online-settings.json that points
# the game at it and trusts only that certificate, plays, and stops the services when the game ends.
# Every argument is passed to the game (see --help), e.g. --headless --autoplay --seconds 600 --report.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh" --online
build="$root/build"
port="${SUNPETAL_SERVICES_PORT:-8443}"
tls="$build/services-tls"
log="$build/services.log"

"$build/sunpetal-services" --port "$port" --tls-dir "$tls" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 200); do
  grep -q "listening on" "$log" && break
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$log" >&2
    echo "play-online: sunpetal-services did not start (is port $port taken? set SUNPETAL_SERVICES_PORT)" >&2
    exit 1
  fi
  sleep 0.05
done
grep -q "listening on" "$log" || { cat "$log" >&2; echo "play-online: sunpetal-services is not listening" >&2; exit 1; }

base="https://127.0.0.1:$port"
settings="$build/online-settings.json"
cat >"$settings" <<JSON
{
  "services": { "device_service": "$base", "game_data_server": "$base", "ca_file": "$tls/cert.pem",
                "connect_timeout_seconds": 5, "timeout_seconds": 15 },
  "remote_config": { "url": "$base/remote-config" }
}
JSON
status=0
"$build/sunpetal-diner" --settings "$settings" "$@" || status=$?
echo "play-online: what the services answered is in $log" >&2
exit "$status"
