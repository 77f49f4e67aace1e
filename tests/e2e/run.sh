#!/usr/bin/env bash
# Runs the browser tests: starts the test form's server on a free port, installs playwright-core
# when it is missing (no browser download: Debian's chromium is used), runs the tests, stops the
# server. Usage: run.sh SERVER_BINARY [SCREENSHOT_DIR] [TEST_FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server=${1:?usage: run.sh SERVER_BINARY [SCREENSHOT_DIR]}
shots=${2:-$here/screenshots}
tests=${3:-e2e.test.mjs}
mkdir -p "$shots"
if [ ! -d "$here/node_modules/playwright-core" ]; then
  (cd "$here" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
out=$(mktemp)
start=$(mktemp -d)
"$server" --port 0 --assets "$here/../../platform/web/assets" --start "$start" >"$out" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$out" "$start"' EXIT
for _ in $(seq 100); do
  grep -q '^LISTENING' "$out" && break
  kill -0 "$pid" 2>/dev/null || { cat "$out" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/^LISTENING \([0-9]*\)$/\1/p' "$out")
[ -n "$port" ] || { echo "the test server did not start" >&2; cat "$out" >&2; exit 1; }
cd "$here"
BASE_URL="http://127.0.0.1:$port" SHOT_DIR="$shots" node --test --test-concurrency=1 "$tests"
