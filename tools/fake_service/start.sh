#!/usr/bin/env bash
# Starts the fake online service by hand on fixed ports of 127.0.0.1 with the demo account, and
# prints how to point the program at it. Ends with Ctrl-C.
#   tools/fake_service/start.sh [build folder]   (default: build, the folder scripts/run.sh builds)
# Builds the fake there first when the folder is configured and the fake is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:-$here/../../build}"
exe="$build/tools/fake_service/fake-service"
if [[ ! -x "$exe" && -f "$build/build.ninja" ]]; then
    echo "building the fake service in $build ..." >&2
    cmake --build "$build" -j "${KA_JOBS:-$(nproc)}" --target fake-service >&2
fi
[[ -x "$exe" ]] || { echo "no fake service in $build: run scripts/run.sh once (it configures $build), or name a build folder" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/fake-service-session-XXXXXX")"
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT INT TERM
"$exe" --port-file "$work/ports.json" --seed demo --second-http \
    --port http=18080 --port https=18443 --port httpsWrongHost=18444 \
    --port httpsUntrusted=18445 --port httpSecond=18081 --port control=18099 &
pid=$!
for _ in $(seq 100); do [[ -f "$work/ports.json" ]] && break; sleep 0.1; done
[[ -f "$work/ports.json" ]] || { echo "the fake did not start" >&2; exit 1; }

settings="$work/service-settings.json"
cat > "$settings" <<JSON
{
  "serviceUrls": ["http://127.0.0.1:18080", "http://127.0.0.1:18081"],
  "aiServiceUrls": ["http://127.0.0.1:18080", "http://127.0.0.1:18081"],
  "applicationEmail": "application@fake-service.test",
  "applicationPassword": "fake-application-password"
}
JSON
authority="$(sed -n 's/.*"authority":"\([^"]*\)".*/\1/p' "$work/ports.json")"
cat <<TEXT
Fake online service on 127.0.0.1 (pid $pid):
  HTTP 18080 (second route 18081), HTTPS 18443 (wrong host 18444, untrusted 18445)
  control endpoint http://127.0.0.1:18099/control/...   e.g. curl -s 127.0.0.1:18099/control/ports
  test authority: $authority
Demo account: demo@fake-service.test / fake-demo-password
Point the program at it:
  KA_SERVICE_SETTINGS=$settings SSL_CERT_FILE=$authority <the program>
Ctrl-C ends it.
TEXT
wait "$pid"
